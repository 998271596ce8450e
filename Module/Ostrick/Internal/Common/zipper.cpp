#include "Common/zipper.h"

#include <mutex>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <Unpack/Unpack.h>
#include <Utils/Limits.h>
#include <glog/logging.h>
#include <sys/stat.h>

#include "Common/application_dir.h"
#include "Common/fileutil.h"
#include "Common/ostrick_timing.h"

namespace {

std::mutex verifySwitchMutex;
std::function<bool()>& verifySwitch()
{
    static std::function<bool()> check;
    return check;
}

bool verifyCancelled()
{
    std::function<bool()> check;
    {
        std::lock_guard lock(verifySwitchMutex);
        check = verifySwitch();
    }
    return check && check();
}

const QByteArray kCrcFailed = "ERROR: CRC Failed : ";
// Hidden, so folder listings of the results pass it by.
const QString kStagingPrefix = QStringLiteral(".ostrick-unpack-");

// 7-Zip here ends lines with LF, elsewhere with CR; both count.
QList<QByteArray> linesOf(const QByteArray& text)
{
    QByteArray unified = text;
    unified.replace('\r', '\n');
    return unified.split('\n');
}

QByteArray lastLine(const QByteArray& text)
{
    const QList<QByteArray> lines = linesOf(text);
    for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
        const QByteArray line = it->trimmed();
        if (!line.isEmpty())
            return line;
    }
    return {};
}

QString entriesOverLimit(qint64 maxEntries)
{
    return QStringLiteral("压缩包条目数超过上限 %1").arg(maxEntries);
}

QString bytesOverLimit(qint64 maxBytes)
{
    return QStringLiteral("压缩包解压后的大小超过上限 %1 字节").arg(maxBytes);
}

// Makes the folder and its missing parents; `made` gets the ones made here,
// outermost first.
bool makeFolders(const QString& folder, QStringList* made)
{
    QStringList missing;
    for (QString at = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
         !QFileInfo::exists(at) && !QFileInfo(at).isSymLink() && at != QFileInfo(at).path(); at = QFileInfo(at).path())
        missing.prepend(at);
    for (const QString& at : missing) {
        if (!QDir().mkdir(at))
            return false;
        made->append(at);
    }
    return QFileInfo(folder).isDir();
}

// Takes back the folders makeFolders made, as far as they are empty.
void removeFolders(const QStringList& made)
{
    for (auto it = made.crbegin(); it != made.crend(); ++it)
        QDir().rmdir(*it);
}

// 7-Zip gives folders the modes their entries hold; the owner must be able
// to list and empty each of them.
void openUp(const QString& folder)
{
    ::chmod(QFile::encodeName(folder).constData(), 0700);
    const QFileInfoList inner =
        QDir(folder).entryInfoList(QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QFileInfo& info : inner)
        openUp(info.absoluteFilePath());
}

// Entries under the folder, and the bytes of its files; links not followed.
void measure(const QString& folder, qint64* entries, qint64* bytes)
{
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        ++*entries;
        const QFileInfo info = it.fileInfo();
        if (info.isFile() && !info.isSymLink())
            *bytes += info.size();
    }
}

// The first "name(N).ext" (N from 2) free both in the staging folder and in
// the destination: a result whose name is taken is kept under it.
QString freeName(const QString& stagedDir, const QString& targetDir, const QString& name)
{
    const QFileInfo info(name);
    const QString stem = info.completeBaseName().isEmpty() ? name : info.completeBaseName();
    const QString suffix =
        info.completeBaseName().isEmpty() || info.suffix().isEmpty() ? QString() : '.' + info.suffix();
    for (int n = 2;; ++n) {
        const QString candidate = QStringLiteral("%1(%2)%3").arg(stem).arg(n).arg(suffix);
        const QFileInfo staged(stagedDir + '/' + candidate);
        const QFileInfo target(targetDir + '/' + candidate);
        if (!staged.exists() && !staged.isSymLink() && !target.exists() && !target.isSymLink())
            return candidate;
    }
}

// Readies the staging folder for a shared folder: hidden entries at any
// level are taken out (their names, relative to the staging folder, go to
// `held`), and an entry whose place in `folder` is taken gets the next free
// "(N)" name (listed in `renamed`), so nothing there is replaced and no
// result is lost; a folder over a real folder is merged, its entries checked
// in turn.
void holdBack(const QString& staged, const QString& folder, const QString& relative, QStringList* held,
              QStringList* renamed)
{
    const QFileInfoList entries =
        QDir(staged + relative).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        const QString inner = relative + '/' + entry.fileName();
        const bool realFolder = entry.isDir() && !entry.isSymLink();
        if (entry.fileName().startsWith('.')) {
            held->append(inner.mid(1));
            fileutil::remove(entry.absoluteFilePath());
            continue;
        }
        const QFileInfo target(folder + inner);
        const bool taken = target.exists() || target.isSymLink();
        if (realFolder && (!taken || (target.isDir() && !target.isSymLink()))) {
            holdBack(staged, folder, inner, held, renamed);
            continue;
        }
        if (!taken)
            continue;
        const QString name = freeName(staged + relative, folder + relative, entry.fileName());
        if (QDir(staged + relative).rename(entry.fileName(), name))
            renamed->append(inner.mid(1) + " -> " + name);
        else
            held->append(inner.mid(1));
    }
}

} // namespace

Zipper::Zipper(const QString& archivePath, const QString& path, const QString& format)
    : programPath(fileutil::joinPath({Functions::applicationDir(), "7z", "osk_7z"}))
    , archivePath(archivePath)
    , path(path)
    , format(format)
{
    process.setProgram(programPath);
    // File names reach 7-Zip in UTF-8 whatever the user's locale.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("LC_ALL", "C.UTF-8");
    process.setProcessEnvironment(environment);
    connect(&process, &QProcess::readyReadStandardOutput, this, &Zipper::readOutput);
}

bool Zipper::compress()
{
    const bool removed = fileutil::remove(archivePath);
    LOG(INFO) << "删除目标压缩包 " << archivePath.toStdString() << " " << (removed ? 1 : 0);
    process.setArguments({"-sccUTF-8", "-r", "a", "-t" + format, "-bsp1", archivePath, path, "-y"});
    if (!run())
        return false;
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (test())
            return true;
        // A cancelled packing stops here instead of repairing on.
        if (killed)
            return false;
        repairZip();
    }
    return false;
}

bool Zipper::extract()
{
    if (!listWithinLimits(Limits::ArchiveEntries(), Limits::ArchiveBytes()))
        return false;
    QStringList made;
    if (!makeFolders(path, &made)) {
        errorText = QStringLiteral("创建解压文件夹失败 ") + path;
        removeFolders(made);
        return false;
    }
    // The staging folder lies inside the destination: its parent may be
    // unwritable or on another file system, and the moves stay renames.
    QTemporaryDir staging(QDir(path).filePath(kStagingPrefix + "XXXXXX"));
    if (!staging.isValid()) {
        errorText = QStringLiteral("创建解压暂存文件夹失败 ") + staging.errorString();
        removeFolders(made);
        return false;
    }
    process.setArguments({"-sccUTF-8", "-bsp1", "x", archivePath, "-o" + staging.path(), "-aoa"});
    // The listing may understate what the entries hold.
    bool done = run([&]() -> QString {
        qint64 entries = 0;
        qint64 bytes = 0;
        measure(staging.path(), &entries, &bytes);
        if (entries > maxEntries)
            return entriesOverLimit(maxEntries);
        if (bytes > maxBytes)
            return bytesOverLimit(maxBytes);
        return {};
    });
    openUp(staging.path());
    if (done && sharedFolder) {
        QStringList held;
        QStringList renamed;
        holdBack(staging.path(), QDir::cleanPath(path), QString(), &held, &renamed);
        if (!held.isEmpty())
            LOG(WARNING) << "以下隐藏条目未解压到 " << path.toStdString() << ": " << held.join(", ").toStdString();
        if (!renamed.isEmpty())
            LOG(INFO) << "以下条目与 " << path.toStdString()
                      << " 中已有的文件同名, 另取名解压: " << renamed.join(", ").toStdString();
    }
    if (done) {
        Unpack::Options options;
        options.limits.maxEntries = maxEntries;
        options.limits.maxBytes = maxBytes;
        options.cancelled = [this] { return killed.load(); };
        const auto placed = Unpack::Install(staging.path(), path, options);
        if (!placed) {
            LOG(WARNING) << "解压结果未放入目标文件夹: " << path.toStdString() << " " << placed.error().toStdString();
            errorText = placed.error();
            done = false;
        }
    }
    staging.remove();
    if (!done)
        removeFolders(made);
    return done;
}

bool Zipper::listWithinLimits(qint64 entriesLimit, qint64 bytesLimit)
{
    maxEntries = entriesLimit;
    maxBytes = bytesLimit;
    process.setArguments({"-sccUTF-8", "l", "-slt", archivePath});
    listing.emplace();
    const bool finished = startAndWait();
    readListing("\n"); // a last line without its end
    const Listing listed = *listing;
    listing.reset();
    if (!finished)
        return false;
    // 1 is 7-Zip's warning: the listing is whole all the same.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() > 1) {
        errorText = failureText();
        LOG(WARNING) << "列出压缩包内容失败: " << archivePath.toStdString() << " " << errorText.toStdString();
        return false;
    }
    LOG(INFO) << "压缩包 " << archivePath.toStdString() << " 条目数 " << listed.entries << " 解压后大小 "
              << listed.bytes;
    return true;
}

void Zipper::readListing(const QByteArray& chunk)
{
    if (!listing)
        return;
    QByteArray text = listing->partialLine + chunk;
    text.replace('\r', '\n');
    QList<QByteArray> lines = text.split('\n');
    listing->partialLine = lines.takeLast();
    for (const QByteArray& line : lines) {
        // Blocks of "Key = value" lines: the archive's own first, then one
        // per entry after a line of dashes.
        if (!listing->inEntries) {
            listing->inEntries = line.startsWith("----------");
            continue;
        }
        if (line.startsWith("Path = ")) {
            ++listing->entries;
        } else if (line.startsWith("Size = ")) {
            bool ok = false;
            const qint64 size = line.mid(7).trimmed().toLongLong(&ok);
            if (ok && size > 0)
                listing->bytes += size;
        }
    }
    if (!stopReason.isEmpty())
        return;
    if (listing->entries > maxEntries)
        stopFor(entriesOverLimit(maxEntries));
    else if (listing->bytes > maxBytes)
        stopFor(bytesOverLimit(maxBytes));
}

bool Zipper::isStagingPath(const QString& path)
{
    return path.contains('/' + kStagingPrefix);
}

void Zipper::stopFor(const QString& reason)
{
    LOG(WARNING) << "停止压缩程序: " << reason.toStdString() << " " << archivePath.toStdString();
    stopReason = reason;
    process.kill();
}

bool Zipper::test()
{
    process.setArguments({"-sccUTF-8", "t", archivePath});
    return run();
}

void Zipper::repairZip()
{
    process.setWorkingDirectory(fileutil::dirPath(archivePath));
    QStringList damaged;
    for (const QByteArray& line : linesOf(errorOutput)) {
        if (line.startsWith(kCrcFailed))
            damaged << QString::fromUtf8(line.mid(kCrcFailed.size()));
    }
    if (damaged.isEmpty())
        return;
    LOG(INFO) << "Zip Has Error";
    QStringList arguments{"-sccUTF-8", "u", archivePath};
    for (const QString& name : damaged) {
        LOG(INFO) << "repairZip: errFile: " << name.toStdString();
        arguments << name;
    }
    process.setArguments(arguments);
    if (startAndWait())
        LOG(INFO) << process.program().toStdString() << " " << arguments.join(' ').toStdString() << "\n"
                  << output.toStdString();
}

void Zipper::setVerifyCancelled(std::function<bool()> check)
{
    std::lock_guard lock(verifySwitchMutex);
    verifySwitch() = std::move(check);
}

void Zipper::kill()
{
    LOG(WARNING) << "杀掉压缩程序 " << programPath.toStdString();
    // Never by process id from here: the running thread may just have
    // reaped 7-Zip, and the id may name another process already.
    killed = true;
}

std::string Zipper::errorString() const
{
    return errorText.toStdString();
}

bool Zipper::run(const std::function<QString()>& watch)
{
    if (!startAndWait(watch))
        return false;
    const QString arguments = process.arguments().join(' ');
    LOG(INFO) << process.program().toStdString() << " " << arguments.toStdString() << "\n" << output.toStdString();
    const bool everythingOk = output.contains("Everything is Ok");
    const bool exitZero = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    bool succeeded = false;
    if (verifyCancelled()) {
        LOG(INFO) << "取消压缩包校验";
        succeeded = everythingOk || exitZero;
    } else {
        succeeded = everythingOk && exitZero;
    }
    if (succeeded)
        return true;
    errorText = failureText();
    return false;
}

bool Zipper::startAndWait(const std::function<QString()>& watch)
{
    output.clear();
    errorOutput.clear();
    stopReason.clear();
    LOG(INFO) << process.program().toStdString() << " " << process.arguments().join(' ').toStdString();
    if (killed) {
        errorText = QStringLiteral("压缩程序已被终止");
        return false;
    }
    process.start(QIODevice::ReadWrite);
    if (!process.waitForStarted(-1)) {
        LOG(ERROR) << "拉起7z.exe失败: " << process.error() << " " << process.errorString().toStdString();
        errorText = QStringLiteral("拉起压缩程序失败 ") + process.errorString();
        return false;
    }
    // 7-Zip gets no input: it never waits on a question.
    process.closeWriteChannel();
    // Short slices: a kill from another thread and the watch are seen
    // between them.
    const OstrickTiming timing = OstrickTiming::Get();
    const int slice = static_cast<int>(std::max<qint64>(1, timing.stopCheck.count()));
    QElapsedTimer sinceWatch;
    sinceWatch.start();
    bool finished = false;
    bool signalled = false;
    for (;;) {
        finished = process.waitForFinished(slice) || process.state() == QProcess::NotRunning;
        if (finished || process.error() != QProcess::Timedout)
            break;
        if (killed && !signalled) {
            process.kill();
            signalled = true;
        }
        if (watch && stopReason.isEmpty() && sinceWatch.elapsed() >= timing.unzipWatch.count()) {
            sinceWatch.restart();
            if (const QString reason = watch(); !reason.isEmpty())
                stopFor(reason);
        }
    }
    readOutput();
    errorOutput = process.readAllStandardError();
    if (!finished) {
        LOG(ERROR) << "等待7z.exe结束出错: " << process.error() << " " << process.errorString().toStdString();
        errorText = QStringLiteral("等待压缩程序结束错误 ") + process.errorString();
        return false;
    }
    if (killed) {
        errorText = QStringLiteral("压缩程序已被终止");
        return false;
    }
    if (!stopReason.isEmpty()) {
        errorText = stopReason;
        return false;
    }
    return true;
}

void Zipper::readOutput()
{
    const QByteArray bytes = process.readAllStandardOutput();
    if (listing) {
        readListing(bytes);
        return;
    }
    const QString chunk = QString::fromUtf8(bytes);
    if (chunk.isEmpty())
        return;
    output += chunk.toUtf8();
    if (!onProgress)
        return;
    static const QRegularExpression percent(QStringLiteral("(\\d{1,3})%"));
    const QRegularExpressionMatch match = percent.match(chunk);
    if (!match.hasMatch())
        return;
    const int value = match.captured(1).toInt();
    if (value > 99)
        return;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (lastProgressTime != 0 && now - lastProgressTime < OstrickTiming::Get().zipProgressGap.count())
        return;
    lastProgressTime = now;
    onProgress(value);
}

QString Zipper::failureText() const
{
    QByteArray line = lastLine(errorOutput);
    if (line.isEmpty())
        line = lastLine(output);
    if (!line.isEmpty())
        return QString::fromUtf8(line);
    if (process.exitStatus() == QProcess::CrashExit)
        return QStringLiteral("压缩程序异常退出");
    return QStringLiteral("压缩程序退出码 %1").arg(process.exitCode());
}
