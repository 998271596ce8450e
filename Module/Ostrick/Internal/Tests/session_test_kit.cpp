/*
 * Builds the surroundings in which the session tests run without the real service. SetUp() starts
 * the fake service and two HTTP servers, then writes settings that lead the session to them;
 * login() scripts a reply and signs in through that path. The servers have to run before the
 * settings are written, because the endpoint file addresses come from a started server. The
 * remaining helpers make enciphered keys and failure replies, talk to the local RPC server and
 * count retry pauses in one counter for the process.
 */
#include "session_test_kit.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QHostAddress>
#include <QSettings>
#include <QTcpSocket>
#include <QTest>

#include <Platform/Paths.h>

#include <Utils/QAESEncryption.h>
#include <Utils/Settings.h>

#include "Common/ostrick_timing.h"
#include "Common/session_settings.h"
#include "Support/Wait.h"
#include "bs.pb.h"

namespace OstrickTest {

namespace {

// Only ever grows: useShortTiming() does not reset it, so a test in a process with earlier pauses
// has to compare differences. Atomic, because a pause can happen on any thread that makes a call.
std::atomic<int> pauses{0};

} // namespace

QString loopbackForProcess(int variant)
{
    const int pid = static_cast<int>(::getpid());
    return QString("127.%1.%2.%3").arg(1 + 80 * variant + pid / 65536).arg(pid / 256 % 256).arg(pid % 256);
}

QByteArray encipher(const QByteArray& plain, const std::string& token)
{
    QAESEncryption aes(QAESEncryption::AES_128, QAESEncryption::ECB, QAESEncryption::PKCS7);
    return aes.encode(plain, QByteArray::fromStdString(token).left(16)).toBase64();
}

FakeGrpc::Reply down()
{
    // UNAVAILABLE is status 14, the number the log checks look for.
    return FakeGrpc::Reply::Error(grpc::StatusCode::UNAVAILABLE, "down");
}

void setSetting(const char* key, const QString& value)
{
    Settings::Instance()->Set(sessionSettings::kGroup, key, value);
}

QByteArray framed(const QByteArray& body)
{
    // Counts bytes, not characters: a body of 12 bytes starts with "0000000012".
    return QByteArray::number(body.size()).rightJustified(10, '0') + body;
}

int localRpcPort()
{
    QSettings file(Platform::Paths::FromWindows("C:/ProgramData/OSK/plugin"), QSettings::IniFormat);
    const QString param = QString::fromUtf8(QByteArray::fromBase64(file.value("settings/server_port").toByteArray()));
    // A missing file or entry gives an empty text, which fails here and yields 0.
    if (!param.startsWith("RPC[") || !param.endsWith("]RPC"))
        return 0;
    // The marks take 4 characters on each side: "RPC[5000]RPC" has 12, so 4 are read from position
    // 4. Text that is no number gives 0.
    return param.mid(4, param.size() - 8).toInt();
}

QByteArray localRpcExchange(int port, const QList<QByteArray>& parts)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    EXPECT_TRUE(socket.waitForConnected(30000));
    QByteArray received;
    QObject::connect(&socket, &QTcpSocket::readyRead, [&] { received += socket.readAll(); });
    for (const QByteArray& part : parts) {
        socket.write(part);
        socket.flush();
        // Paces the parts so that the server reads each apart, as from a slow
        // sender; nothing is awaited here.
        QTest::qWait(50);
    }
    // The frame of the answer is not parsed; the server's closing of the connection marks its end.
    EXPECT_TRUE(TestKit::WaitFor([&] { return socket.state() == QAbstractSocket::UnconnectedState; },
                                 std::chrono::seconds(30)));
    return received + socket.readAll();
}

bool postedEventsRan(std::chrono::milliseconds timeout)
{
    // Shared with the queued call, which may still run after a timeout has ended this function.
    auto ran = std::make_shared<bool>(false);
    // Qt runs events of equal priority in the order they were posted, so once this one has run,
    // the earlier ones have too.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [ran] { *ran = true; }, Qt::QueuedConnection);
    return TestKit::WaitFor([ran] { return *ran; }, timeout);
}

void useShortTiming()
{
    OstrickTiming timing;
    timing.connectWindow = std::chrono::milliseconds(300);
    timing.connectLimit = std::chrono::milliseconds(1500);
    timing.endpointFetchLimit = std::chrono::milliseconds(1000);
    timing.httpAttemptLimit = std::chrono::milliseconds(3000);
    timing.shortCallDeadline = std::chrono::milliseconds(1500);
    timing.callDeadline = std::chrono::milliseconds(3000);
    timing.retryPause = std::chrono::milliseconds(1);
    timing.onPause = [] { ++pauses; };
    // Replaces the whole timing, so a test's own changes end with the next SetUp().
    OstrickTiming::Set(timing);
}

int pauseCount()
{
    return pauses.load();
}

SilentPeer::SilentPeer(const QString& address, int port)
    : host(address)
{
    // Non-blocking, so that reached() can poll: accept4() fails at once when no connection waits.
    listener = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (listener < 0)
        return;
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_port = htons(static_cast<uint16_t>(port));
    if (::inet_pton(AF_INET, address.toLatin1().constData(), &where.sin_addr) != 1 ||
        ::bind(listener, reinterpret_cast<const sockaddr*>(&where), sizeof where) != 0 || ::listen(listener, 16) != 0)
        return;
    socklen_t size = sizeof where;
    // Port 0 lets the system choose, so the real port is read back. After any earlier failure
    // boundPort stays 0.
    if (::getsockname(listener, reinterpret_cast<sockaddr*>(&where), &size) == 0)
        boundPort = ntohs(where.sin_port);
}

SilentPeer::~SilentPeer()
{
    for (int socket : taken)
        ::close(socket);
    if (listener >= 0)
        ::close(listener);
}

QString SilentPeer::url(const QString& path) const
{
    return QStringLiteral("http://%1:%2%3").arg(host).arg(boundPort).arg(path);
}

bool SilentPeer::reached()
{
    // Empties the queue of waiting connections and keeps each one open; closing it would give the
    // peer an answer of sorts.
    for (int socket = -1; listener >= 0 && (socket = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC)) >= 0;)
        taken << socket;
    return !taken.isEmpty();
}

void SessionTest::SetUp()
{
    // Lets lines of level INFO and above through to the capture that the tests count in.
    FLAGS_minloglevel = google::INFO;
    logs = std::make_unique<TestKit::LogCapture>();
    useShortTiming();
    address = loopbackForProcess().toStdString();
    fake = std::make_unique<FakeOstrick::Server>(address + ":8080");
    http = std::make_unique<TestKit::HttpServer>();
    ASSERT_TRUE(http->Start(QHostAddress(QString::fromStdString(address)), 18080))
        << "the HTTP binding cannot listen on " << address << ":18080";
    fake->BindHttp(*http);
    buckets = std::make_unique<TestKit::HttpServer>();
    ASSERT_TRUE(buckets->Start());
    setSetting(sessionSettings::kServiceHost, QString::fromStdString(address));
    setSetting(sessionSettings::kEndpointFileUrl1, endpointFileUrl(1));
    setSetting(sessionSettings::kEndpointFileUrl2, endpointFileUrl(2));
}

void SessionTest::TearDown()
{
    // The binding calls into the fake: the HTTP server goes first.
    http.reset();
    buckets.reset();
    fake.reset();
    logs.reset();
}

QString SessionTest::endpointFileUrl(int bucket) const
{
    return buckets->Url(QString("/bucket%1/osk/addr.json").arg(bucket));
}

void SessionTest::serveEndpointFile(int bucket, const QByteArray& body)
{
    buckets->Route("GET", QString("/bucket%1/osk/addr.json").arg(bucket), TestKit::HttpReply::Text(200, body));
}

void SessionTest::login(const std::string& token, quint32 userId)
{
    pb::LoginResponse reply;
    reply.mutable_basic()->set_ok(true);
    reply.set_sessiontoken(token);
    reply.set_userid(userId);
    fake->Push("Login", reply);
    QString error;
    ASSERT_TRUE(session()->login("user@example.com", "secret", &error)) << error.toStdString();
    // Drops the login's own calls, so tests see only what they cause.
    fake->ClearCalls();
}

} // namespace OstrickTest
