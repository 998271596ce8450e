#include "RegistryHiveFile.h"

#include "Platform/FileLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace Platform::RegistryHiveFile {
namespace {

QString SystemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

bool WriteAll(int fd, const QByteArray& data)
{
    qint64 done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + done, size_t(data.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// Writes a synced temporary file beside `file` and renames it over `file`.
std::expected<void, QString> ReplaceAtomically(const QString& file, const QByteArray& data)
{
    // The same hive again (values stored at every start): left as it is,
    // without a synced rewrite.
    QFile current(file);
    if (current.size() == data.size() && current.open(QIODevice::ReadOnly) && current.readAll() == data)
        return {};
    const QString temp = QString("%1.tmp-%2").arg(file).arg(::getpid());
    const QByteArray tempPath = QFile::encodeName(temp);
    const int fd = ::open(tempPath.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return std::unexpected(QString("无法写入注册表文件 %1: %2").arg(temp, SystemError()));
    const bool written = WriteAll(fd, data) && ::fsync(fd) == 0;
    const QString writeError = written ? QString() : SystemError();
    ::close(fd);
    if (!written) {
        ::unlink(tempPath.constData());
        return std::unexpected(QString("无法写入注册表文件 %1: %2").arg(temp, writeError));
    }
    if (::rename(tempPath.constData(), QFile::encodeName(file).constData()) != 0) {
        const QString error = SystemError();
        ::unlink(tempPath.constData());
        return std::unexpected(QString("无法替换注册表文件 %1: %2").arg(file, error));
    }
    // Make the rename itself durable.
    const int dir =
        ::open(QFile::encodeName(QFileInfo(file).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return {};
}

} // namespace

std::expected<QJsonObject, QString> Read(const QString& file)
{
    QFile in(file);
    if (!in.exists())
        return QJsonObject();
    if (!in.open(QIODevice::ReadOnly))
        return std::unexpected(QString("无法读取注册表文件 %1: %2").arg(file, in.errorString()));
    const QByteArray data = in.readAll();
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(data, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return std::unexpected(QString("注册表文件已损坏 %1: %2").arg(file, parseError.errorString()));
    if (!document.isObject())
        return std::unexpected(QString("注册表文件已损坏 %1: 内容不是 JSON 对象").arg(file));
    const QJsonObject hive = document.object();
    for (auto key = hive.begin(); key != hive.end(); ++key) {
        if (!key.value().isObject())
            return std::unexpected(QString("注册表文件已损坏 %1: 键 \"%2\" 不是对象").arg(file, key.key()));
        const QJsonObject values = key.value().toObject();
        for (auto value = values.begin(); value != values.end(); ++value) {
            if (!value.value().isString())
                return std::unexpected(
                    QString("注册表文件已损坏 %1: 值 \"%2\\%3\" 不是文本").arg(file, key.key(), value.key()));
        }
    }
    return hive;
}

std::expected<void, QString> Update(const QString& file, const std::function<bool(QJsonObject&)>& change)
{
    const QString folder = QFileInfo(file).absolutePath();
    if (!QDir().mkpath(folder))
        return std::unexpected(QString("无法创建注册表目录 %1").arg(folder));
    auto lock = FileLock::Acquire(file + ".lock");
    if (!lock)
        return std::unexpected(lock.error());
    auto hive = Read(file);
    if (!hive)
        return std::unexpected(QString("未写入注册表: %1").arg(hive.error()));
    if (!change(*hive))
        return {};
    return ReplaceAtomically(file, QJsonDocument(*hive).toJson(QJsonDocument::Indented));
}

} // namespace Platform::RegistryHiveFile
