/*
 * Writes throwaway application folders, installations and zip packages to disk, and answers update
 * queries from a local HTTP server. A test calls Use() to point the module here, then Reply() or
 * Offer() to decide what the next query for an app gets. The query handler and the test share the
 * replies, the versions sent and the query count, so each access to them takes the same mutex.
 * Offer() ends in Reply(), which takes that lock itself.
 */
#include "PluginTestKit.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

#include <Platform/RegistryStore.h>
#include <Utils/Settings.h>

#include "Analysis/ScriptUpdate.h"
#include "Common/AppFolder.h"
#include "Main/TestRoots.h"

namespace PluginTest {

AppFolderCopy::AppFolderCopy()
    : path(TestKit::TestRoot() + "/app")
{
    // The content is "shipped " plus the relative path, so a test can tell these placeholders from
    // files that came out of a package.
    for (const char* file : {"scripts/3dsMax/vdl_startup.mse", "scripts/3dsMax/vdl_analyseStartup.ms",
                             "scripts/3dsMax/VendrelMax2025/PackageContents.xml", "scripts/c4d/vdl_startup.pypv",
                             "scripts/maya/vendrel.mod", "scripts/su/vendrel.rbs"})
        TestKit::WriteFile(path + "/" + file, QByteArray("shipped ") + file);
    SetAppFolder(path);
}

AppFolderCopy::~AppFolderCopy()
{
    SetAppFolder(QString());
}

QString MakeInstall(const QString& name, const QStringList& files)
{
    const QString folder = TestKit::TestRoot() + "/installs/" + name;
    QDir().mkpath(folder);
    for (const QString& file : files)
        TestKit::WriteFile(folder + "/" + file, "x");
    return folder;
}

void SetRegistry(const QString& key, const QString& subkey, const QMap<QString, QString>& values)
{
    Platform::RegistryStore store("HKEY_LOCAL_MACHINE\\SOFTWARE\\" + key + "\\" + subkey);
    // ASSERT_TRUE returns from this function at the first value that cannot be set, so later
    // values stay unset while the caller carries on.
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        ASSERT_TRUE(store.setValue(it.key(), it.value()).has_value());
}

QString MakePackage(const QString& path, const std::vector<TestKit::ArchiveEntry>& entries)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    TestKit::MakeArchive(path, entries);
    // The hash is taken from the finished file on disk, so it matches the bytes Offer() later
    // serves.
    return QString::fromLatin1(QCryptographicHash::hash(TestKit::ReadFile(path), QCryptographicHash::Md5).toHex());
}

UpdateService::UpdateService()
{
    EXPECT_TRUE(server.Start());
    server.Route("GET", "/api/client/script", [this](const TestKit::HttpRequest& request) {
        std::lock_guard lock(mutex);
        const QString app = request.query.queryItemValue("app");
        versions[app] = request.query.queryItemValue("ver");
        // The count grows with each request, while versions keeps only the latest value per app.
        ++queries;
        const QJsonObject reply = replies.value(app, QJsonObject{{"update", false}});
        return TestKit::HttpReply::Text(200, QJsonDocument(reply).toJson(QJsonDocument::Compact));
    });
}

void UpdateService::Use()
{
    Settings::Instance()->Set("Vendrel", ScriptUpdate::kUpdateHost, server.Url());
}

void UpdateService::Reply(const QString& app, const QJsonObject& reply)
{
    std::lock_guard lock(mutex);
    replies[app] = reply;
}

void UpdateService::ReplyNothing()
{
    std::lock_guard lock(mutex);
    replies.clear();
}

// The file is read here, so later changes to it are not served. The route uses only the file name:
// two packages with the same name in different folders would share one route. A given md5 is
// passed on unchecked, which lets a test offer a mismatch.
void UpdateService::Offer(const QString& app, const QString& file, const QString& md5, int delayMs)
{
    const QString name = QFileInfo(file).fileName();
    TestKit::HttpReply package = TestKit::HttpReply::Text(200, TestKit::ReadFile(file));
    package.delayMs = delayMs;
    server.Route("GET", "/pkg/" + name, package);
    const QString sum =
        md5.isEmpty()
            ? QString::fromLatin1(QCryptographicHash::hash(TestKit::ReadFile(file), QCryptographicHash::Md5).toHex())
            : md5;
    Reply(app, QJsonObject{{"update", true}, {"md5", sum}, {"downloadUrl", PackageUrl(name)}});
}

QString UpdateService::PackageUrl(const QString& name) const
{
    // The URL is built whether or not a package was offered under that name.
    return server.Url("/pkg/" + name);
}

QMap<QString, QString> UpdateService::Versions() const
{
    std::lock_guard lock(mutex);
    return versions;
}

int UpdateService::Queries() const
{
    std::lock_guard lock(mutex);
    return queries;
}

} // namespace PluginTest
