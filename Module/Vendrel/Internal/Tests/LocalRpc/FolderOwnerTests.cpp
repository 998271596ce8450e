// Commands 2 and 3 with another local user about: a scratch folder in a
// temporary folder every user can write is taken only when it is this
// user's own, and not below a folder of someone else's.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonObject>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

#include "Analysis/Analyzer.h"
#include "Common/TaskFolders.h"
#include "RpcTestKit.h"
#include "Support/OtherUser.h"

namespace {

using namespace VendrelTest;

// The shared temporary folder, with the data root's projects folder in it,
// where the other uid may make a sub-folder.
struct SharedPlaces {
    // An invalid shared folder ends the constructor early and leaves temp empty, which the test
    // asserts on before it makes anything. The old value of the variable is saved before the body
    // overwrites it.
    SharedPlaces()
        : previousData(qgetenv("DOCK_DATA_ROOT"))
    {
        if (!shared.IsValid())
            return;
        temp = shared.Path();
        // Set before ProjectsFolder() is asked, so that the projects folder lies inside the shared
        // temporary folder.
        qputenv("DOCK_DATA_ROOT", QFile::encodeName(temp + "/data"));
        projects = TaskFolders::ProjectsFolder();
        // The mode is set in a second step because creation is subject to the umask, and the other
        // uid needs write permission here to make its sub-folder.
        QDir().mkpath(projects);
        ::chmod(QFile::encodeName(projects).constData(), 0777);
    }
    // The body runs before the members are destroyed, so the variable is put back before the
    // shared folder object goes.
    ~SharedPlaces() { qputenv("DOCK_DATA_ROOT", previousData); }
    TestKit::OtherUser::SharedTemp shared;
    QByteArray previousData;
    QString temp;
    QString projects;
};

// Returns 0 on success and 1 on failure, which includes a folder that already exists. The chmod is
// needed because the umask trims the mode given to mkdir: with a umask of 022, 0775 would become
// 0755 and the group-writable case would no longer be one.
int MakeFolder(const QString& path, mode_t mode)
{
    const QByteArray name = QFile::encodeName(path);
    return ::mkdir(name.constData(), mode) == 0 && ::chmod(name.constData(), mode) == 0 ? 0 : 1;
}

struct OwnerCase {
    const char* name;
    // Makes the folder sent; non-zero when that failed.
    std::function<int(const SharedPlaces&, QString&)> make;
    bool accepted;
};

TEST_F(RpcTest, OnlyThisUsersOwnScratchFoldersAreTaken)
{
    if (!TestKit::OtherUser::Available())
        GTEST_SKIP() << TestKit::OtherUser::SkipReason();
    const QList<OwnerCase> cases{
        {"another user's folder",
         [](const SharedPlaces& p, QString& folder) {
             // The assignment inside the argument hands the path to the caller and to the helper
             // at once.
             return TestKit::OtherUser::MakeFolder(folder = p.temp + "/vendrel_other");
         },
         false},
        {"own, group-writable",
         [](const SharedPlaces& p, QString& folder) { return MakeFolder(folder = p.temp + "/vendrel_mine", 0775); },
         true},
        {"own, writable by all",
         [](const SharedPlaces& p, QString& folder) { return MakeFolder(folder = p.temp + "/vendrel_open", 0777); },
         false},
        {"own, below another user's project folder",
         [](const SharedPlaces& p, QString& folder) {
             const QString theirs = p.projects + "/工程B";
             folder = theirs + "/vendrel_x";
             // The operator stops at the first failure, so the inner folder is tried only once the
             // outer one exists. The result is 0 only when both calls returned 0.
             return TestKit::OtherUser::MakeFolder(theirs) || MakeFolder(folder, 0755);
         },
         false},
        {"own, below an own project folder",
         [](const SharedPlaces& p, QString& folder) {
             folder = p.projects + "/工程A/vendrel_x";
             return MakeFolder(p.projects + "/工程A", 0775) || MakeFolder(folder, 0775);
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each case, so no folder or permission carries over from the one before.
        SharedPlaces places;
        ASSERT_FALSE(places.temp.isEmpty());
        QString folder;
        ASSERT_EQ(c.make(places, folder), 0) << folder.toStdString();
        auto job = std::make_shared<RecordingJob>();
        Analyzer::Instance()->Insert("{owner-token}", job);
        UploadSpy upload;

        const auto submitted = Ask(port, {{"cmd", 2}, {"temp_dir", Base64(folder)}});
        // The same folder goes through both commands, since each has to come to the same decision
        // about its owner.
        const auto delivered = Ask(port, {{"cmd", 3}, {"temp_dir", Base64(folder)}, {"token", "{owner-token}"}});
        // Taken out before the checks, so the shared analyzer holds no job of this case when the
        // next one inserts its own under the same token.
        Analyzer::Instance()->Remove("{owner-token}");

        for (const auto& reply : {submitted, delivered}) {
            EXPECT_EQ(reply.value("ok").toBool(), c.accepted) << reply.value("error").toString().toStdString();
            if (!c.accepted) {
                EXPECT_TRUE(reply.value("error").toString().startsWith(QString::fromUtf8("拒绝的文件夹 ")));
            }
        }
        // The reply alone is not enough: a refused folder must also have no effect, so neither an
        // upload nor a delivery may be recorded.
        EXPECT_EQ(upload.uploads.size(), c.accepted ? 1 : 0);
        EXPECT_EQ(job->dirs.size(), c.accepted ? 1 : 0);
    }
}

} // namespace
