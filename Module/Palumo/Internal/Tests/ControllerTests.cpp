// Controller: the internal-user file, the region, signal indices and the
// wait-box runner.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

#include <sys/stat.h>
#include <unistd.h>

#include <Utils/MessageBoxSink.h>

#include "Controller.h"
#include "InternalUserFile.h"
#include "PalumoTestKit.h"

namespace {

// One file and what reading it should give. An empty region means the file is refused; 0 means it
// is accepted but names no usable region.
struct FileCase {
    const char* name;
    const char* content; // nullptr: no file
    mode_t mode;
    uid_t owner;
    std::optional<int> region;
};

TEST(Controller, InternalUserFileTable)
{
    // Giving a file to another owner needs root. Asserted up front, so a run without it stops with
    // the reason and not with a puzzling chown failure.
    ASSERT_EQ(geteuid(), 0u) << "the ownership cases need root";
    const std::vector<FileCase> cases = {
        {"region 31", R"({"oss_area": 31})", 0644, 0, 31},
        {"empty object", "{}", 0644, 0, 0},
        {"region not a number", R"({"oss_area": "x"})", 0644, 0, 0},
        {"missing", nullptr, 0644, 0, std::nullopt},
        {"not JSON", "not json", 0644, 0, std::nullopt},
        {"writable by others", R"({"oss_area": 31})", 0666, 0, std::nullopt},
        {"writable by the group", R"({"oss_area": 31})", 0664, 0, std::nullopt},
        {"owned by another user", R"({"oss_area": 31})", 0644, 65534, std::nullopt},
    };
    for (const auto& c : cases) {
        // A new directory for each case, so "missing" cannot find the file of an earlier case.
        QTemporaryDir dir;
        const QString path = dir.filePath("userdata.json");
        if (c.content) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.content);
            file.close();
            // Set after creation because the umask trims the mode of a new file: with 022, a
            // wanted 0666 would end up as 0644 and the case would test nothing.
            ASSERT_EQ(chmod(QFile::encodeName(path).constData(), c.mode), 0);
            ASSERT_EQ(chown(QFile::encodeName(path).constData(), c.owner, 0), 0);
        }
        EXPECT_EQ(InternalUserFile::Read(path), c.region) << c.name;
    }
}

// The controller is one object for the whole process, so these start values hold only until a test
// changes them. SetRegionAnnouncesChangesOnly leaves the region at 31 and has to run later.
TEST(Controller, InternalUserFileLivesUnderTheDataRoot)
{
    EXPECT_TRUE(InternalUserFile::Path().endsWith("/drives/C/userdata.json")) << InternalUserFile::Path().toStdString();
    EXPECT_FALSE(Controller::Instance()->internalUser);
    EXPECT_EQ(Controller::Instance()->region, 0);
}

TEST(Controller, SetRegionAnnouncesChangesOnly)
{
    Controller* controller = Controller::Instance();
    QSignalSpy spy(controller, &Controller::SglRegionChanged);
    int seen = -1;
    QObject receiver; // the connection ends with the test
    // Reads the region inside the slot, which shows that the new value is stored before the signal
    // goes out. The spy alone would only count signals.
    QObject::connect(controller, &Controller::SglRegionChanged, &receiver, [&]() { seen = controller->region; });
    // The region is still 0 here, so setting it to 0 is no change. The repeated 31 below checks
    // the same for a value that was set by a call.
    controller->SetRegion(0);
    EXPECT_EQ(spy.count(), 0);
    controller->SetRegion(31);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(seen, 31);
    controller->SetRegion(31);
    EXPECT_EQ(spy.count(), 1);
}

// Pins the order and the signatures of the signals, so that a position keeps meaning the same
// signal. Inserting or moving one in the class shifts those after it and fails here with its
// index.
TEST(Controller, SignalIndices)
{
    const QStringList expected = {
        "SglLoginSucceed()",
        "SglUserChanged(std::shared_ptr<pb::UserInfo>)",
        "SglTaskChanged(QList<std::shared_ptr<pb::TaskInfo> >)",
        "SglLogout()",
        "SglOffline(QString)",
        "SglUserRightsChanged()",
        "SglRegionChanged()",
        "SglImageRemoved()",
        "SglImageCreated(pb::OssArea)",
    };
    const QMetaObject& meta = Controller::staticMetaObject;
    for (int i = 0; i < expected.size(); ++i) {
        // methodOffset() skips the methods inherited from the base classes, so i = 0 is the first
        // one Controller declares itself.
        const QMetaMethod method = meta.method(meta.methodOffset() + i);
        EXPECT_EQ(QString::fromLatin1(method.methodSignature()), expected[i]) << i;
        EXPECT_EQ(method.methodType(), QMetaMethod::Signal) << i;
    }
}

// The work cannot end before the flag is set further down. A RunWithWait that blocked its caller
// would therefore hang this test instead of returning.
TEST(Controller, RunWithWaitReturnsAtOnceAndCompletesOnTheGuiThread)
{
    MessageBoxSink sink;
    // Atomic because the worker polls it while this thread sets it. The counter needs no such
    // care, as the completion step runs on this thread.
    std::atomic<bool> release{false};
    int calls = 0;
    QThread* doneThread = nullptr;
    Controller::Instance()->RunWithWait<int>(
        [&]() {
            while (!release)
                QThread::msleep(1); // paces the poll of the test's flag
            return 5;
        },
        [&](int* value) {
            ++calls;
            doneThread = QThread::currentThread();
            EXPECT_EQ(*value, 5);
        });
    EXPECT_EQ(calls, 0);
    release = true;
    ASSERT_TRUE(PalumoTest::WaitFor([&]() { return calls > 0; }));
    // One more event pass gives a mistaken second completion the chance to arrive before the count
    // is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(doneThread, QCoreApplication::instance()->thread());
}

} // namespace
