/*
 * Holds the module's shared helpers, chiefly the update path of the 3ds Max scripts. A check sends
 * the installed version to the server, downloads the package the reply names, compares its MD5
 * with the reply's and records that MD5 beside the package. installScriptUpdate() then works from
 * those two cache files alone, comparing them again before it unpacks. The remaining functions
 * hold the upload check, give the root widget and clear temporary folders.
 */
#include "Logic/functions.h"

#include <algorithm>
#include <mutex>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QUrl>
#include <glog/logging.h>

#include <Platform/Paths.h>
#include <Utils/Http.h>

#include "Common/controller.h"
#include "Common/fileutil.h"
#include "Common/session_settings.h"
#include "Common/sysutil.h"
#include "Common/url_downloader.h"
#include "Common/zipper.h"

namespace Functions {

std::function<bool()> uploadingChecker;

void setUploadingChecker(std::function<bool()> check)
{
    uploadingChecker = std::move(check);
}

bool isUploading()
{
    return uploadingChecker ? uploadingChecker() : false;
}

QWidget* rootWidget()
{
    return Controller::instance()->root;
}

namespace {

// Taken in checkScriptUpdateOutcome() and held through the whole check, the installation included.
// installScriptUpdate() must not take it as well: runScriptCheck() calls it with the lock held,
// and a std::mutex cannot be locked twice by one thread.
std::mutex scriptCheckMutex;

QString packagePath()
{
    return Platform::Paths::CacheDir("OstrickUpdate/max_script");
}

QString digestPath()
{
    return Platform::Paths::CacheDir("OstrickUpdate/max_script_dat");
}

QString scriptsDir()
{
    return fileutil::joinPath({applicationDir(), "oskscripts/3dsMax"});
}

// Seconds since the epoch of version.ini's local time; 1 when it is missing
// or does not parse.
qint64 installedVersion()
{
    const QString ini = fileutil::joinPath({scriptsDir(), "version.ini"});
    if (!QFileInfo::exists(ini))
        return 1;
    QSettings settings(ini, QSettings::IniFormat);
    const QString text = settings.value("ostrick/version").toString();
    const QDateTime time = QDateTime::fromString(text, "yyyy/MM/dd hh:mm:ss");
    if (!time.isValid())
        return 1;
    // Keeps the number sent as "ver" at 1 or above: a time at or before the epoch, such as
    // "1970/01/01 00:00:00" on a machine set to UTC, would otherwise give 0 or less.
    return std::max<qint64>(1, time.toSecsSinceEpoch());
}

// JSON true, a non-zero number, or a text other than "", "0" and "false".
bool readsTrue(const QJsonValue& value)
{
    // Each JSON type is tested by itself because toBool() does not convert: for the number 1 or
    // the text "1" it returns its default, false.
    if (value.isBool())
        return value.toBool();
    if (value.isDouble())
        return value.toDouble() != 0;
    if (value.isString()) {
        const QString text = value.toString();
        return !text.isEmpty() && text != "0" && text != "false";
    }
    // Null, arrays, objects and a missing key end here, so a reply without "update" counts as up
    // to date.
    return false;
}

std::expected<ScriptUpdate, QString> runScriptCheck()
{
    const QString url =
        sessionSettings::scriptUpdateSite() + "/api/client_v2/maxScript?ver=" + QString::number(installedVersion());
    QByteArray body;
    QString error;
    // The reply names the package that runs inside 3ds Max.
    if (auto allowed = Http::CheckCodeSource(url); !allowed) {
        LOG(ERROR) << "请求url失败: " << url.toStdString() << " " << allowed.error().toStdString();
        return std::unexpected(QStringLiteral("查询更新失败: ") + allowed.error());
    }
    if (!sysutil::httpGet(url, &body, &error)) {
        LOG(ERROR) << "请求url失败: " << url.toStdString() << " " << error.toStdString();
        return std::unexpected(QStringLiteral("查询更新失败: ") + error);
    }
    LOG(INFO) << url.toStdString() << " " << body.toStdString();

    const QJsonDocument document = QJsonDocument::fromJson(body);
    // A body that does not parse gives a null document, which is no object either, so broken JSON
    // and a reply such as "[]" both end here.
    if (!document.isObject())
        return std::unexpected(QStringLiteral("查询更新失败: 无法解析服务器的回复"));
    const QJsonObject reply = document.object();
    if (!readsTrue(reply.value("update")))
        return ScriptUpdate::UpToDate;
    const QString downloadUrl = reply.value("downloadUrl").toString();
    const QString md5 = reply.value("md5").toString();
    // This address comes out of the reply, so the check passed by the query's address does not
    // cover it.
    if (auto allowed = Http::CheckCodeSource(downloadUrl); !allowed) {
        LOG(ERROR) << "Max插件下载失败: " << allowed.error().toStdString();
        return std::unexpected(QStringLiteral("更新包下载失败: ") + allowed.error());
    }

    const QString package = packagePath();
    UrlDownloader downloader(downloadUrl.toStdString(), package.toStdString());
    if (!downloader.exec()) {
        LOG(ERROR) << "Max插件下载失败";
        return std::unexpected(QStringLiteral("更新包下载失败"));
    }
    QString computed;
    if (!fileutil::fileMd5(&computed, package)) {
        LOG(ERROR) << "计算文件Max插件包MD5失败: " << package.toStdString();
        return std::unexpected(QStringLiteral("更新包校验失败: 无法读取 ") + package);
    }
    // The comparison is exact, letter case included. A reply without "md5" leaves an empty text
    // here, which no computed digest equals, so the package is refused.
    if (computed != md5) {
        LOG(ERROR) << "Max插件包MD5验证失败: " << computed.toStdString() << " " << md5.toStdString();
        return std::unexpected(QStringLiteral("更新包校验失败: MD5不一致"));
    }
    const QString digest = digestPath();
    // Written only once the package has matched. The record is the bare MD5 text with nothing
    // added, since installScriptUpdate() compares the whole text it reads back.
    if (!sysutil::writeFile(digest, md5.toUtf8(), &error)) {
        LOG(ERROR) << "将Max插件包MD5写入文件失败: " << digest.toStdString() << " " << md5.toStdString();
        return std::unexpected(QStringLiteral("更新包保存失败: ") + error);
    }
    LOG(INFO) << "Max插件更新包下载成功";
    installScriptUpdate();
    return ScriptUpdate::Installed;
}

} // namespace

std::expected<ScriptUpdate, QString> checkScriptUpdateOutcome()
{
    // The module core's cron job and the settings page share the two files.
    std::lock_guard lock(scriptCheckMutex);
    return runScriptCheck();
}

bool checkScriptUpdate()
{
    const auto outcome = checkScriptUpdateOutcome();
    // The outcome is tested before it is dereferenced: reading the value of an expected that holds
    // an error is undefined.
    return outcome && *outcome == ScriptUpdate::Installed;
}

void installScriptUpdate()
{
    const QString package = packagePath();
    const QString digest = digestPath();
    // Both files are needed. When one is missing, the other stays where it is.
    if (!fileutil::exists(package) || !fileutil::exists(digest)) {
        LOG(INFO) << "没有发现插件更新包";
        return;
    }
    // Hashed again here because this function can be called without a preceding check and takes
    // whatever package lies in the cache.
    QString computed;
    if (!fileutil::fileMd5(&computed, package)) {
        LOG(ERROR) << "计算文件Max插件包MD5失败: " << package.toStdString();
        return;
    }
    QString recorded;
    QString error;
    if (!sysutil::readFile(digest, &error, &recorded)) {
        LOG(ERROR) << "获取记录MD5文件中的内容失败: " << digest.toStdString() << " " << error.toStdString();
        return;
    }
    // A mismatch, like the failures above, returns with both files still in place; only a run that
    // gets past this point deletes them.
    if (computed != recorded) {
        LOG(ERROR) << "Max插件包MD5验证失败: " << computed.toStdString() << " " << recorded.toStdString();
        return;
    }
    Zipper zipper(package, scriptsDir(), "zip");
    // The unpacking, and the deletions below, run as operands of the log statements, so removing a
    // log line would remove the work too. extract() blocks until 7-Zip has ended, so the package
    // is no longer being read when it is deleted.
    LOG(INFO) << "解压缩Max插件包: " << (zipper.extract() ? 1 : 0);
    for (const QString& path : {package, digest})
        LOG(INFO) << "删除文件: " << path.toStdString() << " " << (fileutil::remove(path) ? 1 : 0);
}

void clearCache()
{
    // Lists only folders lying directly in the temporary folder; plain files with the same prefix
    // are left alone.
    const QFileInfoList folders =
        QDir::temp().entryInfoList(QStringList{"ostrick_*"}, QDir::Dirs | QDir::NoDotAndDotDot, QDir::NoSort);
    for (const QFileInfo& folder : folders) {
        const QString path = folder.absoluteFilePath();
        // Name filters ignore case unless told otherwise; only our own
        // lower-case folders go.
        if (!path.contains("ostrick_"))
            continue;
        LOG(INFO) << "Functions::clearCache"
                  << " 删除文件夹: " << path.toStdString() << " " << (fileutil::remove(path) ? 1 : 0);
    }
}

} // namespace Functions
