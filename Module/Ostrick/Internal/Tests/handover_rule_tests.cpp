// Which folders local RPC command 2 takes: with another local user about, a
// folder in a temporary folder every user can write only when it is this
// user's own; and which cache folders may widen what it takes, since it
// uploads and then removes what it is handed.
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

#include "Logic/functions.h"
#include "Logic/cache_dir_rule.h"
#include "Logic/plugin_manager.h"
#include "Logic/settings.h"
#include "Support/OtherUser.h"
#include "session_test_kit.h"

namespace OstrickTest {
namespace {

QString temporaryFolder()
{
    return QDir::temp().absolutePath();
}

// The home folder's parents, from its own up to the first below "/".
QStringList parentsOfHome()
{
    QStringList parents;
    for (QDir dir(QDir::homePath()); dir.cdUp() && !dir.isRoot();)
        parents << dir.absolutePath();
    return parents;
}

TEST(OstrickCacheDirRule, TheRootHomeFoldersAndFoldersAboveThemAreRefused)
{
    const QString home = QDir::homePath();
    QTemporaryDir links;
    ASSERT_TRUE(QFile::link(home, links.filePath("home-link")));
    struct Case {
        QString folder;
        bool allowed;
    };
    QList<Case> cases{
        {"/", false},
        {"//", false},
        {home, false},
        {home + "/", false},
        {home + "/Documents/..", false},
        {links.filePath("home-link"), false},
        {"/home", false},
        {"/root", false},
        {"", true},
        {home + "/cache", true},
        {home + "/Documents", true},
        {temporaryFolder(), true},
        {temporaryFolder() + "/osk-cache", true},
    };
    for (const QString& parent : parentsOfHome())
        cases.append({parent, false});
    for (const auto& c : cases) {
        const auto checked = cacheDirRule::check(c.folder);
        EXPECT_EQ(checked.has_value(), c.allowed) << c.folder.toStdString();
    }
}

TEST(OstrickCacheDirRule, AStoredRefusedFolderReadsAsTheTemporaryFolder)
{
    LocalSettings* store = LocalSettings::instance();
    QStringList refused{"/", QDir::homePath()};
    refused << parentsOfHome();
    for (const QString& folder : refused) {
        ASSERT_TRUE(store->setValue("cache_dir", folder));
        EXPECT_EQ(store->cacheDir(), temporaryFolder()) << folder.toStdString();
    }
    const QString fine = QDir::homePath() + "/osk-cache";
    store->setCacheDir(fine);
    EXPECT_EQ(store->cacheDir(), fine);
    store->setCacheDir(QString());
}

int makeFolder(const QString& path, mode_t mode)
{
    const QByteArray name = QFile::encodeName(path);
    return ::mkdir(name.constData(), mode) == 0 && ::chmod(name.constData(), mode) == 0 ? 0 : 1;
}

class OstrickHandOverRuleTest : public SessionTest {
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        Functions::setApplicationDir(appDir().path());
        ASSERT_TRUE(PluginManager::instance()->start());
        port = localRpcPort();
        ASSERT_NE(port, 0);
    }
    void TearDown() override
    {
        LocalSettings::instance()->setCacheDir(QString());
        Functions::setApplicationDir(QString());
        SessionTest::TearDown();
    }
    QJsonObject ask(const QJsonObject& request)
    {
        const QByteArray reply =
            localRpcExchange(port, {framed(QJsonDocument(request).toJson(QJsonDocument::Compact))});
        return QJsonDocument::fromJson(reply.mid(10)).object();
    }
    // Command 2 for `folder`; whether it was taken.
    bool submitted(const QString& folder)
    {
        const auto b64 = [](const QString& text) { return QString::fromLatin1(text.toUtf8().toBase64()); };
        QSignalSpy tasks(PluginManager::instance(), &PluginManager::sglNewTask);
        const QJsonObject reply = ask({{"cmd", 2}, {"scene_name", b64("s.max")}, {"temp_dir", b64(folder)}});
        EXPECT_EQ(reply.value("ok").toBool(), tasks.count() == 1) << folder.toStdString();
        if (!reply.value("ok").toBool()) {
            EXPECT_TRUE(reply.value("error").toString().startsWith("Not valid temp_dir: ")) << folder.toStdString();
        }
        return tasks.count() == 1;
    }

    // The server starts once per process: one application folder for all.
    static QTemporaryDir& appDir()
    {
        static QTemporaryDir dir;
        return dir;
    }
    int port = 0;
};

// A cache folder at the root (a drive's root chosen in the dialog) or at
// the home folder, stored before the rule or by hand, takes nothing outside
// the temporary folder: not /etc, not a home folder, not the documents in
// one.
TEST_F(OstrickHandOverRuleTest, ARefusedCacheFolderHandsOverNothingBeyondTheTemporaryFolder)
{
    const QString home = QDir::homePath();
    ASSERT_TRUE(QDir().mkpath(home + "/Documents"));
    ASSERT_TRUE(QDir().mkpath(temporaryFolder() + "/scene"));
    for (const QString& cache : {QString("/"), home}) {
        SCOPED_TRACE(cache.toStdString());
        ASSERT_TRUE(LocalSettings::instance()->setValue("cache_dir", cache));
        EXPECT_EQ(ask({{"cmd", 7}}).value("cache_dir").toString(), temporaryFolder());
        for (const QString& folder : {QString("/etc"), QString("/root"), home, home + "/Documents"})
            EXPECT_FALSE(submitted(folder));
        EXPECT_TRUE(submitted(temporaryFolder() + "/scene"));
    }
}

TEST_F(OstrickHandOverRuleTest, OnlyThisUsersOwnFoldersAreTaken)
{
    if (!TestKit::OtherUser::Available())
        GTEST_SKIP() << TestKit::OtherUser::SkipReason();
    struct Case {
        const char* name;
        // Makes the folder sent below the shared folder; non-zero on failure.
        std::function<int(const QString&, QString&)> make;
        bool taken;
    };
    const QList<Case> cases{
        {"another user's folder",
         [](const QString& shared, QString& folder) {
             return TestKit::OtherUser::MakeFolder(folder = shared + "/scene-other");
         },
         false},
        {"own, group-writable",
         [](const QString& shared, QString& folder) { return makeFolder(folder = shared + "/scene-mine", 0775); },
         true},
        {"own, writable by all",
         [](const QString& shared, QString& folder) { return makeFolder(folder = shared + "/scene-open", 0777); },
         false},
        {"own, below another user's folder",
         [](const QString& shared, QString& folder) {
             folder = shared + "/theirs/scene";
             return TestKit::OtherUser::MakeFolder(shared + "/theirs") || makeFolder(folder, 0755);
         },
         false},
        {"own, below an own folder",
         [](const QString& shared, QString& folder) {
             folder = shared + "/mine/scene";
             return makeFolder(shared + "/mine", 0775) || makeFolder(folder, 0775);
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestKit::OtherUser::SharedTemp shared;
        ASSERT_TRUE(shared.IsValid());
        QString folder;
        ASSERT_EQ(c.make(shared.Path(), folder), 0) << folder.toStdString();
        EXPECT_EQ(submitted(folder), c.taken);
    }
}

} // namespace
} // namespace OstrickTest
