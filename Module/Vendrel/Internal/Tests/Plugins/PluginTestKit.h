#pragma once
// DCC installations and script packages for the plug-in tests: a private
// application folder with a "scripts" tree, fake installations under the
// test's own root, registry-store entries under HKEY_LOCAL_MACHINE, script
// packages built at test time and an update service on loopback.
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>

#include <mutex>
#include <vector>

#include "Archive/Archive.h"
#include <HttpServer.h>

#include "Support/Files.h"

namespace PluginTest {

// Points AppFolder() at a private folder holding the shipped "scripts" tree
// (3dsMax with VendrelMax2025, c4d, maya, su) and back when it goes.
class AppFolderCopy {
public:
    AppFolderCopy();
    ~AppFolderCopy();
    QString path;
};

// A fake installation under the test root: the folder with `files` in it.
QString MakeInstall(const QString& name, const QStringList& files);
// Sets values of HKEY_LOCAL_MACHINE\SOFTWARE\<key>\<subkey>.
void SetRegistry(const QString& key, const QString& subkey, const QMap<QString, QString>& values);

// A zip package of `entries`; its MD5 text (lower case).
QString MakePackage(const QString& path, const std::vector<TestKit::ArchiveEntry>& entries);

// The update service: per-app replies to "/api/client/script", packages
// under "/pkg/<name>", and the "ver" each query sent.
class UpdateService {
public:
    UpdateService();
    // Points the module's update host setting at this service.
    void Use();
    // The reply to the queries for `app` (no entry: "update" false).
    void Reply(const QString& app, const QJsonObject& reply);
    void ReplyNothing();
    // Offers the package at `file` for `app` with `md5` (its own when empty).
    void Offer(const QString& app, const QString& file, const QString& md5 = {}, int delayMs = 0);
    QString PackageUrl(const QString& name) const;
    QMap<QString, QString> Versions() const;
    int Queries() const;

    TestKit::HttpServer server;

private:
    mutable std::mutex mutex;
    QMap<QString, QJsonObject> replies;
    QMap<QString, QString> versions;
    int queries = 0;
};

} // namespace PluginTest
