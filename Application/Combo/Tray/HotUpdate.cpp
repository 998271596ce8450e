#include "HotUpdate.h"

#include "Identity.h"
#include "TraySettings.h"
#include "TrayTiming.h"

#include <Platform/Paths.h>
#include <TaskPool.h>
#include <Utils/FileSystem.h>
#include <Utils/Http.h>
#include <Utils/Sync/Context.h>
#include <Utils/Sync/Speed.h>

#include <QDir>
#include <QJsonDocument>
#include <QSaveFile>
#include <QUrl>
#include <QVariantMap>

#include <glog/logging.h>

#include <mutex>

namespace HotUpdate {
namespace {

// Never destroyed: the schedule may still be inside a check while the
// process's statics go away.
struct State {
    std::mutex mutex;
    QString version = QString::fromLatin1(TrayDock::kClientVersion);
    Sync::Context::Type stop = Sync::Context::New();
};

State& Shared()
{
    static auto* state = new State;
    return *state;
}

// Per user: the application folder may be read-only and is shared by every
// user. The launcher finds the files through the same call.
QString CacheDir()
{
    return Platform::Paths::CacheDir(QStringLiteral("HotUpdate"));
}

} // namespace

QString PackagePath()
{
    return FileSystem::Join({CacheDir(), QStringLiteral("pkg")});
}

QString ChecksumPath()
{
    return FileSystem::Join({CacheDir(), QStringLiteral("dat")});
}

QString CurrentVersion()
{
    State& state = Shared();
    std::lock_guard lock(state.mutex);
    return state.version;
}

void ResetVersion()
{
    State& state = Shared();
    std::lock_guard lock(state.mutex);
    state.version = QString::fromLatin1(TrayDock::kClientVersion);
}

void CheckUpdate()
{
    LOG(INFO) << "CheckUpdate";
    State& state = Shared();
    std::lock_guard lock(state.mutex);

    const QString host = TrayDock::TraySettings::HotUpdateHost();
    // The reply names the package the launcher installs: asked only over https.
    if (auto allowed = Http::CheckCodeSource(host); !allowed) {
        LOG(ERROR) << "CheckUpdate"
                   << " " << allowed.error().toStdString();
        return;
    }
    // The version came from the previous reply: encoded, it stays one value.
    const QString url =
        host +
        QStringLiteral("/api/client/utilsZip?ver=%1").arg(QString::fromLatin1(QUrl::toPercentEncoding(state.version)));
    const auto body = Http::ReadUrl(url, {}, 30);
    if (!body) {
        LOG(ERROR) << "CheckUpdate"
                   << " " << body.error().toStdString();
        return;
    }
    LOG(INFO) << "CheckUpdate"
              << " " << url.toStdString() << " => " << body->toStdString();

    // Anything but a JSON object reads as an empty map, so as "no update".
    const QVariantMap answer = QJsonDocument::fromJson(*body).toVariant().toMap();
    if (!answer.value(QStringLiteral("update")).toBool())
        return;
    const QString downloadUrl = answer.value(QStringLiteral("downloadUrl")).toString();
    const QString md5 = answer.value(QStringLiteral("md5")).toString();
    const QString version = answer.value(QStringLiteral("version")).toString();

    if (auto allowed = Http::CheckCodeSource(downloadUrl); !allowed) {
        LOG(ERROR) << "CheckUpdate"
                   << " 下载失败 " << allowed.error().toStdString();
        return;
    }

    const QString pkg = PackagePath();
    QDir().mkpath(CacheDir());
    const auto context = Sync::Context::New(state.stop);
    const auto downloaded = Http::Download(
        context, downloadUrl, pkg,
        [](const Sync::Speed::Type& speed) {
            if (speed)
                LOG(INFO) << "下载热更新包进度 " << speed->percent << " " << speed->transferredSize << " "
                          << speed->speedText;
        },
        -1);
    if (!downloaded) {
        LOG(ERROR) << "CheckUpdate"
                   << " 下载失败 " << downloaded.error().toStdString();
        return;
    }

    // Replaced whole: the launcher never sees half a checksum.
    const QString dat = ChecksumPath();
    QSaveFile file(dat);
    if (!file.open(QIODevice::WriteOnly)) {
        LOG(ERROR) << "CheckUpdate"
                   << " 打开文件失败 " << dat.toStdString() << " " << file.errorString().toStdString();
        return;
    }
    const QByteArray bytes = md5.toUtf8();
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        LOG(ERROR) << "CheckUpdate"
                   << " 写入文件失败 " << dat.toStdString() << " " << file.errorString().toStdString();
        return;
    }
    state.version = version;
}

void RunSchedule(TaskPool& pool, const std::function<void()>& check)
{
    for (;;) {
        if (!pool.WaitFor(TrayDock::Timing::Get().firstCheckDelay))
            return;
        if (check)
            check();
        else
            CheckUpdate();
        if (!pool.WaitFor(TrayDock::Timing::Get().checkPeriod))
            return;
    }
}

void Stop()
{
    Shared().stop->Cancel();
}

} // namespace HotUpdate
