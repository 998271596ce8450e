#include "Utils/Settings.h"

#include "Utils/FileSystem.h"

#include "Platform/FileLock.h"
#include "Platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <glog/logging.h>

namespace {

const QString kGroups = QStringLiteral("groups");
const QString kLastUsedPath = QStringLiteral("lastUsedPath");
constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// The file's content; an empty object when missing. An unreadable or broken
// file is set aside (not lost) so the next write starts clean.
QJsonObject Load(const QString& path, bool setAsideBroken)
{
    QFile file(path);
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly)) {
        LOG(ERROR) << "读取设置文件失败 " << path.toStdString() << " " << file.errorString().toStdString();
        return {};
    }
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    file.close();
    if (error.error == QJsonParseError::NoError && doc.isObject())
        return doc.object();
    LOG(ERROR) << "设置文件格式错误 " << path.toStdString() << " " << error.errorString().toStdString();
    if (setAsideBroken) {
        const QString aside = path + ".broken";
        QFile::remove(aside);
        if (QFile::rename(path, aside))
            QFile::setPermissions(aside, kOwnerOnly);
    }
    return {};
}

bool Save(const QString& path, const QJsonObject& root)
{
    const QByteArray bytes = QJsonDocument(root).toJson(QJsonDocument::Indented);
    // The same settings again (hosts store their values at every start):
    // the file on disk is left as it is, without a synced rewrite.
    constexpr QFileDevice::Permissions kOthers = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                                 QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                                 QFileDevice::WriteOther | QFileDevice::ExeOther;
    if (!(QFile::permissions(path) & kOthers) && FileSystem::Holds(path, bytes))
        return true;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        LOG(ERROR) << "写入设置文件失败 " << path.toStdString() << " " << file.errorString().toStdString();
        return false;
    }
    // Owner only, whatever the umask or an older file's mode: the file holds
    // sealed secrets and the user's choices. QSaveFile would otherwise keep
    // the old file's mode.
    if (!file.setPermissions(kOwnerOnly)) {
        LOG(ERROR) << "设置文件权限失败 " << path.toStdString() << " " << file.errorString().toStdString();
        file.cancelWriting();
        return false;
    }
    file.write(bytes);
    if (!file.commit()) {
        LOG(ERROR) << "写入设置文件失败 " << path.toStdString() << " " << file.errorString().toStdString();
        return false;
    }
    return true;
}

} // namespace

Settings* Settings::Instance()
{
    static Settings instance(QDir(Platform::Paths::SettingsDir()).filePath("settings.json"));
    return &instance;
}

Settings::Settings(const QString& filePath)
    : filePath_(filePath)
    , lockPath_(filePath + ".lock")
{
    QDir().mkpath(QFileInfo(filePath).absolutePath());
}

QString Settings::Get(const QString& group, const QString& key) const
{
    std::lock_guard guard(mutex_);
    // Writers replace the file atomically, so a read needs no file lock.
    const QJsonObject root = Load(filePath_, false);
    return root.value(kGroups).toObject().value(group).toObject().value(key).toString();
}

bool Settings::Set(const QString& group, const QString& key, const QString& value)
{
    std::lock_guard guard(mutex_);
    auto lock = Platform::FileLock::Acquire(lockPath_);
    if (!lock) {
        LOG(ERROR) << "设置文件加锁失败 " << lock.error().toStdString();
        return false;
    }
    QJsonObject root = Load(filePath_, true);
    QJsonObject groups = root.value(kGroups).toObject();
    QJsonObject entries = groups.value(group).toObject();
    entries.insert(key, value);
    groups.insert(group, entries);
    root.insert(kGroups, groups);
    return Save(filePath_, root);
}

QString Settings::GetLastUsedPath() const
{
    std::lock_guard guard(mutex_);
    const QString path = Load(filePath_, false).value(kLastUsedPath).toString();
    return path.isEmpty() ? QDir::homePath() : path;
}

void Settings::SetLastUsedPath(const QString& path)
{
    std::lock_guard guard(mutex_);
    auto lock = Platform::FileLock::Acquire(lockPath_);
    if (!lock) {
        LOG(ERROR) << "设置文件加锁失败 " << lock.error().toStdString();
        return;
    }
    QJsonObject root = Load(filePath_, true);
    root.insert(kLastUsedPath, path);
    Save(filePath_, root);
}
