/*
 * Asks an update service for newer script packages and installs them into the application's script
 * folders. GetUpdateList sends each app's local version through GetUpdateInfo and collects the
 * offers; Update then takes such a list through download, MD5 check, unpacking and removal of the
 * cached packages. Each stage handles the whole list before the next begins, so a package that
 * fails its check stops the update before any folder is changed. Network and unpacking work runs
 * under the module's context.
 */
#include "Analysis/ScriptUpdate.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSettings>
#include <QUrl>
#include <QVariantMap>

#include <Platform/Paths.h>
#include <Utils/Cipher.h>
#include <Utils/Http.h>
#include <Utils/Settings.h>
#include <Utils/Sync/Context.h>
#include <Utils/Sync/GlobalSpeedCalculator.h>
#include <Utils/Zip.h>

#include <glog/logging.h>

#include "Common/AppFolder.h"
#include "Common/ModuleLife.h"
#include "Common/VendrelTiming.h"

namespace ScriptUpdate {

namespace {

// Deployment setting; the default only names it.
const char kDefaultUpdateHost[] = "https://update.vendrel.example.com";

std::string Utf8(const QString& text)
{
    return text.toStdString();
}

// The entry of `dir` named `name` without regard to case, or `name` itself.
QString FindEntry(const QString& dir, const QString& name, QDir::Filters filters)
{
    // Hidden entries count too, and the first match wins. The fallback path may not exist:
    // ScriptVersion tests for the file itself, and Update uses the path as the folder to unpack
    // into.
    for (const QString& entry : QDir(dir).entryList(filters | QDir::NoDotAndDotDot | QDir::Hidden)) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return dir + "/" + entry;
    }
    return dir + "/" + name;
}

// The cache file's name: only a plain MD5 text may name a file.
bool PlainMd5(const QString& md5)
{
    // Update appends this text to the cache folder's path, so a value with slashes or dots must be
    // turned away. Both letter cases pass.
    static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]{32}$"));
    return hex.match(md5).hasMatch();
}

void LogProgress(const char* stage, const Sync::Speed::Type& speed)
{
    LOG(INFO) << stage << " " << Utf8(FormatSize(speed->transferredSize)) << " " << speed->percent << " "
              << speed->speedText;
}

} // namespace

const QStringList& AppNames()
{
    static const QStringList names = {"3dsmax", "c4d", "maya", "blender", "ue", "su", "houdini", "cv"};
    return names;
}

std::expected<QString, QString> UpdateBase()
{
    QString base = Settings::Instance()->Get("Vendrel", kUpdateHost).trimmed();
    if (base.isEmpty())
        base = QString::fromLatin1(kDefaultUpdateHost);
    if (!base.contains(QStringLiteral("://")))
        base = QStringLiteral("https://") + base;
    while (base.endsWith('/'))
        base.chop(1);
    // Its replies name the packages that get installed.
    if (auto allowed = Http::CheckCodeSource(base); !allowed)
        return std::unexpected(QStringLiteral("更新服务地址无效: ") + allowed.error());
    return base;
}

QString AppScriptDir(const QString& app)
{
    return FindEntry(AppFolder() + "/scripts", app, QDir::Dirs);
}

qint64 ScriptVersion(const QString& app)
{
    const QString file = FindEntry(AppScriptDir(app), "version.ini", QDir::Files);
    if (!QFile::exists(file))
        return 1;
    QSettings ini(file, QSettings::IniFormat);
    const QString text = ini.value("vendrel/version").toString();
    // A date that does not parse is invalid and counts as 0 seconds, so it ends up as 1, just like
    // a missing file. The service then sees the lowest version this function can give. The text is
    // read as local time.
    const qint64 seconds = QDateTime::fromString(text, "yyyy/MM/dd hh:mm:ss").toSecsSinceEpoch();
    return seconds > 0 ? seconds : 1;
}

// Failures are logged and give the same empty result as "no update", so one app's bad reply does
// not keep GetUpdateList from asking about the rest.
std::optional<std::pair<QString, QString>> GetUpdateInfo(const QString& app)
{
    const auto base = UpdateBase();
    if (!base) {
        LOG(ERROR) << "检查更新失败" << Utf8(app) << ": " << Utf8(base.error());
        return std::nullopt;
    }
    // The arg calls bind to the literal before the base is joined on, so a percent sign in the
    // configured address is not taken for a placeholder. For c4d without a version file the query
    // ends in "ver=1&app=c4d".
    const QString query = *base + QStringLiteral("/api/client/script?ver=%1&app=%2").arg(ScriptVersion(app)).arg(app);
    const auto reply = Http::ReadUrl(ModuleLife::Context(), query, {}, VendrelTiming::Get().scriptQuerySeconds);
    if (!reply) {
        LOG(ERROR) << "检查更新失败" << Utf8(app) << ": " << Utf8(reply.error());
        return std::nullopt;
    }
    LOG(INFO) << "检查更新" << Utf8(app) << ": " << reply->toStdString();
    // A reply that is not a JSON object becomes an empty map, in which "update" reads as false, so
    // it counts as no offer.
    const QVariantMap answer = QJsonDocument::fromJson(*reply).toVariant().toMap();
    if (!answer.value("update").toBool())
        return std::nullopt;
    const QString url = answer.value("downloadUrl").toString();
    const QString md5 = answer.value("md5").toString();
    if (!PlainMd5(md5)) {
        LOG(ERROR) << "更新包MD5格式错误" << Utf8(app) << ": " << Utf8(md5);
        return std::nullopt;
    }
    if (auto allowed = Http::CheckCodeSource(url); !allowed) {
        LOG(ERROR) << "更新包地址不可用" << Utf8(app) << ": " << Utf8(allowed.error());
        return std::nullopt;
    }
    return std::make_pair(url, md5);
}

UpdateList GetUpdateList(const std::function<bool()>& stopped)
{
    UpdateList list;
    for (const QString& app : AppNames()) {
        // An empty function is allowed and means never stop. A query already under way is not
        // interrupted, and the offers found so far are still returned.
        if (stopped && stopped())
            break;
        if (const auto info = GetUpdateInfo(app))
            list.emplace_back(app, info->first, info->second);
    }
    return list;
}

std::expected<QString, QString> Update(const UpdateList& list, const Progress& progress)
{
    const QString cacheDir = Platform::Paths::CacheDir("ScriptsUpdate") + "/";
    std::list<Http::DownloadEntry> downloads;
    for (const auto& [app, url, md5] : list) {
        const QString cache = cacheDir + md5;
        LOG(INFO) << Utf8(app) << ": " << Utf8(url) << " => " << Utf8(cache);
        downloads.emplace_back(-1, url, cache);
    }

    // A list may come from elsewhere than GetUpdateList: nothing is fetched
    // unless every package may deliver code.
    for (const auto& [app, url, md5] : list) {
        if (auto allowed = Http::CheckCodeSource(url); !allowed) {
            LOG(ERROR) << "下载更新包失败: " << Utf8(app) << " " << Utf8(allowed.error());
            return std::unexpected(QStringLiteral("下载更新包失败: ") + allowed.error());
        }
    }

    // Ends with the module.
    const auto context = Sync::Context::New(ModuleLife::Context());
    // The callback holds a reference to progress, which stays valid because this call blocks.
    // progress is called without a test, so unlike `stopped` it must not be empty. The increment,
    // not the running total, goes to the global calculator, which would otherwise count the same
    // bytes again.
    const auto downloaded = Http::Download(context, downloads, [&progress](const Sync::Speed::Type& speed) {
        LogProgress("下载更新包", speed);
        progress(QStringLiteral("下载更新包"), speed);
        Sync::GlobalSpeedCalculator::Instance()->AddDownloadedSize(speed->increment);
    });
    if (!downloaded) {
        LOG(ERROR) << "下载更新包失败: " << Utf8(downloaded.error());
        return std::unexpected(QStringLiteral("下载更新包失败: ") + downloaded.error());
    }

    // Unpacking is only prepared in this loop. A missing or wrong package returns before
    // Uncompress is reached, leaving the script folders of the whole list as they were.
    std::list<std::tuple<std::string, std::string>> unpacks;
    for (const auto& [app, url, md5] : list) {
        const QString cache = cacheDir + md5;
        const auto computed = Cipher::GetFileMd5(cache);
        if (!computed) {
            LOG(ERROR) << "计算MD5失败 " << Utf8(cache) << " " << Utf8(computed.error());
            return std::unexpected(QStringLiteral("计算MD5失败 ") + computed.error());
        }
        if (*computed != md5) {
            LOG(ERROR) << "更新包MD5不匹配 " << Utf8(cache) << " " << Utf8(*computed) << " " << Utf8(md5);
            return std::unexpected(QStringLiteral("压缩包MD5不匹配"));
        }
        // Picks the existing folder whatever its letter case, so a package lands in it rather than
        // in a second path spelled like the app name.
        const QString destination = AppScriptDir(app);
        LOG(INFO) << Utf8(cache) << " => " << Utf8(destination);
        unpacks.emplace_back(Utf8(cache), Utf8(destination));
    }

    const auto unpacked = Zip::Uncompress(context, unpacks, [&progress](const Sync::Speed::Type& speed) {
        LogProgress("解压缩更新包", speed);
        progress(QStringLiteral("解压缩更新包"), speed);
    });
    if (!unpacked) {
        LOG(ERROR) << "解压缩更新包失败: " << unpacked.error();
        return std::unexpected(QStringLiteral("解压缩更新包失败: ") + QString::fromStdString(unpacked.error()));
    }

    QStringList report;
    for (const auto& [app, url, md5] : list) {
        report << app + QStringLiteral("插件更新成功");
        // The package is removed only after unpacking succeeded; the error returns above leave the
        // cached files in place. A file that cannot be deleted is logged and does not turn the
        // update into a failure.
        QFile cache(cacheDir + md5);
        if (!cache.remove())
            LOG(INFO) << "删除文件失败 " << Utf8(cache.fileName()) << " " << Utf8(cache.errorString());
    }
    return report.join('\n');
}

// The first step divides by 1024, later ones by 1000: 1536000 bytes are 1500 K and shown as
// "1.50M", and 512 bytes as "0.50K". Exactly 1000 K moves on to "1.00M", while exactly 1000 M
// stays "1000.00M", because the later comparisons are strict.
QString FormatSize(qint64 bytes)
{
    if (bytes == 0)
        return QStringLiteral("-");
    double x = static_cast<double>(bytes) / 1024;
    QString unit = QStringLiteral("K");
    if (x >= 1000) {
        x /= 1000;
        unit = QStringLiteral("M");
    }
    if (x > 1000) {
        x /= 1000;
        unit = QStringLiteral("G");
    }
    if (x > 1000) {
        x /= 1000;
        unit = QStringLiteral("T");
    }
    return QString::number(x, 'f', 2) + unit;
}

} // namespace ScriptUpdate
