/*
 * Runs one HTTP request to its end on the calling thread. Perform checks for a cancel and opens
 * the body file, resets the handle, sets the options and blocks in easyPerform, from which curl
 * calls the callbacks here. They share one State on Perform's stack, which counts the bytes of
 * both bodies and notes why a transfer was refused. Afterwards Perform writes the last staged
 * block and turns that state into a Result. A handle can serve many transfers, one after another.
 */
#include "Http/CurlTransfer.h"

#include "Http/CurlLibrary.h"

#include "Utils/Http.h"

#include <QFile>
#include <QIODevice>
#include <QUrl>

#include <algorithm>

namespace Net {
namespace {

// Error bodies are read for their message only.
constexpr qint64 kMaxErrorBody = 256 * 1024;
// Upload buffer for bodies of this size and more (curl's default is 64 KiB).
constexpr qint64 kLargeBody = 1024 * 1024;
// Receive buffer of a body to a sink that may be large (curl's default is
// 16 KiB), and the blocks the sink gets: curl hands the body over in pieces
// of 16 KiB whatever it read, and with one write each a big download spent
// more time entering the system than copying bytes.
constexpr long kLargeReceive = 1024 * 1024;
constexpr qint64 kSinkBlock = 1024 * 1024;

// The callbacks get the address of this object as their user pointer, so it has to live until
// easyPerform has returned.
struct State {
    const Curl::Api* curl = nullptr;
    const Transfer* transfer = nullptr;
    CURL* easy = nullptr;
    Result* result = nullptr;
    QFile file;      // request body from a file
    qint64 sent = 0; // request body bytes handed to curl
    bool sinkFailed = false;
    qint64 received = 0; // 2xx body bytes taken for the sink
    QByteArray staged;   // of those, the ones not written yet
    bool lengthTold = false;
    bool bodyTooLarge = false;
    QByteArray previousHop; // the URL of the request before this one
    QByteArray refusedHop;  // a redirect the rule refuses, not sent

    bool Cancelled() const { return transfer->context && transfer->context->IsCancelled(); }

    // A short write counts as a failure. onBody sees a block only after the sink has taken it
    // whole, so a digest made there covers just the written bytes.
    bool Deliver(const char* data, qint64 size)
    {
        if (transfer->sink->write(data, size) != size) {
            sinkFailed = true;
            return false;
        }
        if (transfer->onBody)
            transfer->onBody(data, size);
        return true;
    }

    // Stage calls this when the next piece would not fit, and Perform once more after the
    // transfer; without that last call the tail of the body would not reach the sink. The staged
    // bytes are dropped even if the write fails.
    bool WriteStaged()
    {
        const bool written = staged.isEmpty() || Deliver(staged.constData(), staged.size());
        staged.resize(0); // keeps its room
        return written;
    }

    // The sink gets the body in blocks of kSinkBlock bytes.
    bool Stage(const char* data, qint64 size)
    {
        // Pieces of 16 KiB fill a block exactly: 64 of them make 1048576 bytes, which is not over
        // the limit, and the 65th makes 1064960, so the 64 are written first.
        if (staged.size() + size > kSinkBlock && !WriteStaged())
            return false;
        // A piece this large goes straight to the sink without a copy. Staged bytes before it were
        // written just above, so the order holds.
        if (size >= kSinkBlock)
            return Deliver(data, size);
        if (staged.capacity() == 0) {
            // The larger of the two hints, held between this piece and one block. A body of 300000
            // bytes reserves 300000; with neither length known the hints are -1 and 0, and just
            // the size of the piece is reserved. The return above keeps size below the upper
            // bound, as clamp needs.
            const qint64 expected =
                std::max(transfer->expectedLength, result->headers.value("content-length").toLongLong());
            staged.reserve(int(std::clamp<qint64>(expected, size, kSinkBlock)));
        }
        staged.append(data, int(size));
        return true;
    }
};

// A return value other than the byte count makes curl stop with a write error, so the flags in
// State are what tell Perform the cause.
size_t OnWrite(char* data, size_t size, size_t count, void* user)
{
    auto* state = static_cast<State*>(user);
    const size_t bytes = size * count;
    if (state->Cancelled())
        return 0;
    long status = 0;
    // The status decides where the bytes go: a 2xx body to the sink or to memory, another one to
    // memory for its error text.
    state->curl->easyGetinfo(state->easy, CURLINFO_RESPONSE_CODE, &status);
    const bool success = status >= 200 && status < 300;
    if (success && !state->lengthTold) {
        state->lengthTold = true;
        // curl reports an unknown length as -1, and onLength is then not called.
        curl_off_t length = -1;
        state->curl->easyGetinfo(state->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        if (length > 0 && state->transfer->onLength)
            state->transfer->onLength(qint64(length));
        if (state->transfer->onHeaders)
            state->transfer->onHeaders(status, state->result->headers);
    }
    if (success && state->transfer->sink) {
        if (!state->Stage(data, qint64(bytes)))
            return 0;
        // Counts staged bytes as well. BodyGap compares this figure only after the last block has
        // been written.
        state->received += qint64(bytes);
    } else if (success && state->transfer->maxMemoryBody > 0 &&
               state->result->body.size() + qint64(bytes) > state->transfer->maxMemoryBody) {
        // Checked before the append, so the kept body does not pass the cap: with a cap of 100 and
        // 90 bytes held, a piece of 10 is kept and a piece of 11 ends the transfer.
        state->bodyTooLarge = true;
        return 0;
    } else if (success || state->result->body.size() < kMaxErrorBody) {
        // An error body stops growing after the piece that reaches 256 KiB. Later pieces are
        // dropped but still reported as taken, so the transfer ends normally and the HTTP status
        // remains the failure.
        state->result->body.append(data, int(bytes));
    }
    if (success && state->transfer->onBytes)
        state->transfer->onBytes(qint64(bytes));
    return bytes;
}

// Returning 0 tells curl that the request body has ended.
size_t OnRead(char* buffer, size_t size, size_t count, void* user)
{
    auto* state = static_cast<State*>(user);
    if (state->Cancelled())
        return CURL_READFUNC_ABORT;
    const Transfer& t = *state->transfer;
    const qint64 total = t.bodyFile.isEmpty() ? t.body.size() : t.bodyLength;
    // Stays within the length given to curl even if the file has grown: with a total of 100000 and
    // 98304 sent, a buffer of 65536 bytes gets 1696.
    const qint64 wanted = std::min<qint64>(qint64(size * count), total - state->sent);
    if (wanted <= 0)
        return 0;
    qint64 got = 0;
    if (t.bodyFile.isEmpty()) {
        memcpy(buffer, t.body.constData() + state->sent, size_t(wanted));
        got = wanted;
    } else {
        // Fewer bytes than wanted are fine, since curl takes the count and asks again.
        got = state->file.read(buffer, wanted);
        if (got <= 0)
            return CURL_READFUNC_ABORT; // file shrank or cannot be read
    }
    state->sent += got;
    if (t.onBytes)
        t.onBytes(got);
    return size_t(got);
}

// curl calls this when it has to send the body again, for example after some redirects or when a
// reused connection turns out to be closed. Offsets count from the start of the body, so a file
// slice adds bodyOffset; a body in memory only needs sent moved.
int OnSeek(void* user, curl_off_t offset, int origin)
{
    auto* state = static_cast<State*>(user);
    if (origin != SEEK_SET)
        return CURL_SEEKFUNC_CANTSEEK;
    const Transfer& t = *state->transfer;
    if (!t.bodyFile.isEmpty() && !state->file.seek(t.bodyOffset + offset))
        return CURL_SEEKFUNC_FAIL;
    // Bytes sent again after a rewind are not counted twice.
    if (t.onBytes && offset < state->sent)
        t.onBytes(-(state->sent - offset));
    // With 50000 bytes sent and an offset of 0, onBytes has just been given -50000 and OnRead
    // starts over from the first byte.
    state->sent = offset;
    return CURL_SEEKFUNC_OK;
}

// curl hands over one complete header line per call, for each reply in turn, redirects included.
size_t OnHeader(char* data, size_t size, size_t count, void* user)
{
    auto* state = static_cast<State*>(user);
    const QByteArray line = QByteArray(data, int(size * count)).trimmed();
    // A status line opens the next reply, so onHeaders and BodyGap do not see headers of an
    // earlier hop.
    if (line.startsWith("HTTP/")) {
        state->result->headers.clear();
        state->result->body.clear(); // a redirect's body is not the answer
    } else if (const int colon = line.indexOf(':'); colon > 0) {
        // Lower case names let look-ups such as content-length match whatever spelling the server
        // used. A repeated name keeps its last value.
        state->result->headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
    }
    return size * count;
}

// Each request once connected and before it is sent: the hop curl is about
// to make, whichever Location it took, is checked against the one before.
int OnPrerequest(void* user, char*, char*, int, int)
{
    auto* state = static_cast<State*>(user);
    const char* current = nullptr;
    state->curl->easyGetinfo(state->easy, CURLINFO_EFFECTIVE_URL, &current);
    const QByteArray hop = current ? QByteArray(current) : QByteArray();
    // The first request has no hop before it and passes, as does a repeat of the same URL. A step
    // from https to http stops here.
    if (!state->previousHop.isEmpty() && hop != state->previousHop &&
        !Http::RedirectAllowed(QUrl::fromEncoded(state->previousHop), QUrl::fromEncoded(hop))) {
        // Stripped because it ends up in the error text. Being non-empty is also what tells
        // Perform that this check caused the abort.
        state->refusedHop = QUrl::fromEncoded(hop).toEncoded(QUrl::RemoveQuery | QUrl::RemoveUserInfo);
        return CURL_PREREQFUNC_ABORT;
    }
    state->previousHop = hop;
    return CURL_PREREQFUNC_OK;
}

// curl calls this even while no bytes move, so a cancel also ends a transfer that is just waiting.
// A non-zero return aborts it.
int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<State*>(user)->Cancelled() ? 1 : 0;
}

// Fills the deleter slot when there is no library to take easyCleanup from; unique_ptr does not
// call its deleter for a null handle.
void NoCleanup(CURL*) {}

// Why a finished 2xx body is not known to be whole; empty when it is.
QString BodyGap(const State& state)
{
    const Transfer& t = *state.transfer;
    const Result& r = *state.result;
    bool declared = false;
    // declared turns false when the header is absent or not a number, so an unreadable length
    // counts as none.
    const qint64 length = r.headers.value("content-length").toLongLong(&declared);
    if (declared && state.received != length)
        return QString("回复内容不完整: 收到 %1 字节, 应为 %2 字节").arg(state.received).arg(length);
    if (t.expectedLength >= 0 && state.received != t.expectedLength)
        return QString("回复内容 %1 字节, 与对象大小 %2 字节不符").arg(state.received).arg(t.expectedLength);
    long version = 0;
    state.curl->easyGetinfo(state.easy, CURLINFO_HTTP_VERSION, &version);
    // Chunks and HTTP/2 streams mark their own end, so curl can notice a body cut short. Without
    // them, and with no length to compare, a finished body looks the same as a lost connection.
    const bool framed =
        r.headers.value("transfer-encoding").toLower().contains("chunked") || version >= CURL_HTTP_VERSION_2_0;
    if (!declared && !framed && t.expectedLength < 0)
        return QString("回复没有内容长度, 无法确认内容完整");
    return {};
}

} // namespace

// The handle is also null when easyInit fails. Perform tells the two cases apart by asking Library
// again.
EasyHandle NewEasy()
{
    const Curl::Api* curl = Curl::Library();
    if (!curl)
        return EasyHandle(nullptr, &NoCleanup);
    return EasyHandle(curl->easyInit(), curl->easyCleanup);
}

// The transfer is held by pointer for the whole call, so its sink and whatever its callbacks
// capture must stay alive until the return.
Result Perform(CURL* easy, const Transfer& transfer)
{
    Result result;
    const Curl::Api* curl = Curl::Library();
    if (!curl || !easy) {
        result.code = CURLE_FAILED_INIT;
        result.transportError = curl ? QString("curl_easy_init failed") : Curl::LoadError();
        return result;
    }
    State state;
    state.curl = curl;
    state.transfer = &transfer;
    state.easy = easy;
    state.result = &result;
    // A cancel made earlier is answered before a file is opened or a connection made.
    if (transfer.context && transfer.context->IsCancelled()) {
        result.cancelled = true;
        result.code = CURLE_ABORTED_BY_CALLBACK;
        return result;
    }

    // PUT and POST count as having a body even when it is empty, so that OnRead replaces curl's
    // default reader, which takes standard input.
    const bool hasBody = !transfer.bodyFile.isEmpty() || !transfer.body.isEmpty() || transfer.method == "PUT" ||
                         transfer.method == "POST";
    const qint64 bodySize = transfer.bodyFile.isEmpty() ? transfer.body.size() : transfer.bodyLength;
    if (!transfer.bodyFile.isEmpty()) {
        state.file.setFileName(transfer.bodyFile);
        if (!state.file.open(QIODevice::ReadOnly) || !state.file.seek(transfer.bodyOffset)) {
            result.code = CURLE_READ_ERROR;
            result.transportError = QString("无法读取文件 %1: %2").arg(transfer.bodyFile, state.file.errorString());
            return result;
        }
    }

    // Clears the options of the previous transfer on this handle but keeps its open connections,
    // so they can be reused.
    curl->easyReset(easy);
    char errorBuffer[CURL_ERROR_SIZE] = {};
    curl->easySetopt(easy, CURLOPT_ERRORBUFFER, errorBuffer);
    curl->easySetopt(easy, CURLOPT_URL, transfer.url.constData());
    curl->easySetopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // curl itself keeps an https transfer on https, whichever Location
    // header of a reply it follows; the hop check below covers the rest.
    const bool secure = QUrl::fromEncoded(transfer.url).scheme().compare("https", Qt::CaseInsensitive) == 0;
    const CURLcode redirectRule = curl->easySetopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
    const CURLcode hopCheck = curl->easySetopt(easy, CURLOPT_PREREQFUNCTION, OnPrerequest);
    curl->easySetopt(easy, CURLOPT_PREREQDATA, &state);
    // Without these two options redirects would be followed unchecked, so a libcurl that lacks
    // either gets no request at all.
    if (redirectRule != CURLE_OK || hopCheck != CURLE_OK) {
        result.code = redirectRule != CURLE_OK ? redirectRule : hopCheck;
        result.transportError =
            QString("libcurl 版本过旧, 无法限制重定向: %1").arg(QString::fromUtf8(curl->easyStrerror(result.code)));
        curl->easyReset(easy); // no pointer into this frame stays behind
        return result;
    }
    // Keeps curl from using signals for its time limits, which do not mix with several threads.
    curl->easySetopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl->easySetopt(easy, CURLOPT_PATH_AS_IS, 1L); // object keys may hold "." and ".." segments
    if (transfer.decodeContent)
        curl->easySetopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    else
        curl->easySetopt(easy, CURLOPT_HTTP_CONTENT_DECODING, 0L);
    curl->easySetopt(easy, CURLOPT_CONNECTTIMEOUT, transfer.connectTimeoutSeconds);
    curl->easySetopt(easy, CURLOPT_TIMEOUT, transfer.timeoutSeconds);
    if (transfer.stallSeconds > 0) {
        // An average below 1 byte per second over stallSeconds ends the transfer as a timeout.
        curl->easySetopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl->easySetopt(easy, CURLOPT_LOW_SPEED_TIME, transfer.stallSeconds);
    }
    if (transfer.followRedirects) {
        curl->easySetopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
        curl->easySetopt(easy, CURLOPT_MAXREDIRS, 10L);
    }
    // A body known to be under 1 MiB keeps curl's default buffer; an unknown length, -1, gets the
    // large one.
    if (transfer.sink && (transfer.expectedLength < 0 || transfer.expectedLength >= kLargeReceive))
        curl->easySetopt(easy, CURLOPT_BUFFERSIZE, kLargeReceive);
    curl->easySetopt(easy, CURLOPT_WRITEFUNCTION, OnWrite);
    curl->easySetopt(easy, CURLOPT_WRITEDATA, &state);
    curl->easySetopt(easy, CURLOPT_HEADERFUNCTION, OnHeader);
    curl->easySetopt(easy, CURLOPT_HEADERDATA, &state);
    // curl has progress calls off by default, and OnProgress would then not run.
    curl->easySetopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl->easySetopt(easy, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl->easySetopt(easy, CURLOPT_XFERINFODATA, &state);

    // GET needs no option of its own, since the reset made it the default.
    if (transfer.method == "HEAD") {
        curl->easySetopt(easy, CURLOPT_NOBODY, 1L);
    } else if (transfer.method == "PUT") {
        curl->easySetopt(easy, CURLOPT_UPLOAD, 1L);
        // The same total that OnRead counts down from, so the announced length and the bytes
        // supplied agree.
        curl->easySetopt(easy, CURLOPT_INFILESIZE_LARGE, curl_off_t(bodySize));
    } else if (transfer.method == "POST") {
        curl->easySetopt(easy, CURLOPT_POST, 1L);
        // No POSTFIELDS is set, which makes curl fetch the body through OnRead.
        curl->easySetopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(bodySize));
    } else if (transfer.method != "GET") {
        curl->easySetopt(easy, CURLOPT_CUSTOMREQUEST, transfer.method.constData());
    }
    if (hasBody) {
        // Large bodies go out in fewer, larger writes.
        if (bodySize >= kLargeBody)
            curl->easySetopt(easy, CURLOPT_UPLOAD_BUFFERSIZE, long(kLargeBody));
        curl->easySetopt(easy, CURLOPT_READFUNCTION, OnRead);
        curl->easySetopt(easy, CURLOPT_READDATA, &state);
        curl->easySetopt(easy, CURLOPT_SEEKFUNCTION, OnSeek);
        curl->easySetopt(easy, CURLOPT_SEEKDATA, &state);
    }

    curl_slist* headers = nullptr;
    for (const QByteArray& header : transfer.headers)
        headers = curl->slistAppend(headers, header.constData());
    // A name with nothing after the colon removes the header curl would add itself, so an upload
    // does not wait for a 100 Continue reply.
    headers = curl->slistAppend(headers, "Expect:");
    // curl does not copy the list, so it may be freed only after easyPerform.
    curl->easySetopt(easy, CURLOPT_HTTPHEADER, headers);

    result.code = curl->easyPerform(easy);
    curl->easyGetinfo(easy, CURLINFO_RESPONSE_CODE, &result.status);
    // The last, partly filled block is still staged here. After a failed transfer it is left
    // unwritten.
    if (result.code == CURLE_OK && !state.WriteStaged())
        result.code = CURLE_WRITE_ERROR;
    curl->slistFreeAll(headers);
    // The handle keeps no pointer into this frame.
    curl->easySetopt(easy, CURLOPT_ERRORBUFFER, nullptr);
    curl->easySetopt(easy, CURLOPT_HTTPHEADER, nullptr);

    // Asked of the context and not read from the code, since a cancel shows up as a different curl
    // error depending on which callback saw it first.
    result.cancelled = state.Cancelled();
    // The causes noted in State come first, because curl itself would just report a failed write
    // or an aborted callback.
    if (result.code != CURLE_OK) {
        if (state.sinkFailed)
            result.transportError = QString("写入文件失败: %1").arg(transfer.sink->errorString());
        else if (!state.refusedHop.isEmpty())
            result.transportError = QString("拒绝从https重定向到http: %1").arg(QString::fromUtf8(state.refusedHop));
        else if (secure && result.code == CURLE_UNSUPPORTED_PROTOCOL)
            result.transportError =
                QString("拒绝从https重定向到非https地址: %1")
                    .arg(QString::fromUtf8(errorBuffer[0] ? errorBuffer : curl->easyStrerror(result.code)));
        else if (state.bodyTooLarge)
            result.transportError = QString("回复内容超过上限 %1 字节").arg(transfer.maxMemoryBody);
        else
            result.transportError = QString::fromUtf8(errorBuffer[0] ? errorBuffer : curl->easyStrerror(result.code));
    } else if (result.Ok() && transfer.wholeBody && transfer.sink) {
        // A connection that closed early may have ended the body for curl.
        if (const QString gap = BodyGap(state); !gap.isEmpty()) {
            // This makes Ok() false although the status is 2xx. The bytes are already in the sink,
            // so discarding them is up to the caller.
            result.code = CURLE_PARTIAL_FILE;
            result.transportError = gap;
        }
    }
    return result;
}

// The order matters: a cancelled transfer usually carries a curl error too and would otherwise
// read as a network failure. The status is named only when curl itself had no error.
QString DescribeFailure(const Result& result)
{
    if (result.cancelled)
        return "已取消";
    if (result.code == CURLE_OPERATION_TIMEDOUT)
        return QString("请求超时: %1").arg(result.transportError);
    if (result.code != CURLE_OK)
        return QString("网络请求失败: %1").arg(result.transportError);
    return QString("服务器返回错误 HTTP %1").arg(result.status);
}

} // namespace Net
