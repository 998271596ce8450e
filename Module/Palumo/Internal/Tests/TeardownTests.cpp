// The module's teardown, which runs inside the application object's
// destructor, while work is under way: a child process (this program again)
// signs in, starts work everywhere and lets its application object go; it
// must end at once, with 0, and leave no thread of the module running.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include <Utils/MessageBoxSink.h>
#include <Utils/S3/Auth.h>
#include <Utils/S3TransferView.h>

#include "HttpServer.h"
#include "PalumoTestKit.h"
#include "PalumoTiming.h"
#include "WgtPalumo.h"
#include "WgtPalumoLogin.h"
#include "WgtPalumoTransfer.h"

namespace PalumoTest {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

const char kChildVariable[] = "PALUMO_TEARDOWN_CHILD";
const char kChildTest[] = "WgtPalumoTeardown.ChildWithWorkUnderWay";

// The threads the module has named and that are still there.
QStringList ModuleThreads()
{
    QStringList names;
    for (const QString& task : QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm("/proc/self/task/" + task + "/comm");
        if (!comm.open(QIODevice::ReadOnly))
            continue;
        const QString name = QString::fromUtf8(comm.readAll()).trimmed();
        if (name == "PalumoSync" || name == "PalumoImages" || name == "PalumoStorage")
            names << name;
    }
    return names;
}

// What the child's post routines share; never freed (the process ends).
struct Child {
    FakePalumo::Server* fake = nullptr;
    TestKit::HttpServer* http = nullptr;
    Clock::time_point destroying;
};
Child* child = nullptr;

// Added after the module's teardown, so it runs before it.
void MarkDestroying()
{
    child->destroying = Clock::now();
}

// Added before the module's teardown, so it runs after it, still inside the
// application object's destructor. The services go last: stopping them would
// end calls that the teardown has to end itself.
void CheckAfterTeardown()
{
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - child->destroying);
    QStringList problems;
    if (took > PalumoTiming::Get().teardownBound + 500ms)
        problems << QString("the teardown took %1 ms").arg(took.count());
    // A thread that has returned may take a moment to leave the system's list;
    // no event marks it and no event loop runs here, so this polls.
    const auto settled = Clock::now() + 5000ms;
    while ((!ModuleThreads().isEmpty() || QThreadPool::globalInstance()->activeThreadCount() > 0) &&
           Clock::now() < settled)
        QThread::msleep(5); // paces the poll
    if (!ModuleThreads().isEmpty())
        problems << "module threads still run: " + ModuleThreads().join(", ");
    if (QThreadPool::globalInstance()->activeThreadCount() > 0)
        problems << "work of the module still runs on the global pool";
    delete child->http;
    delete child->fake;
    std::printf("TEARDOWN %s\n", problems.isEmpty() ? "clean" : qPrintable(problems.join("; ")));
    std::fflush(stdout);
    if (!problems.isEmpty())
        std::_Exit(3);
}

TEST(WgtPalumoTeardown, ChildWithWorkUnderWay)
{
    if (qEnvironmentVariable(kChildVariable) != "1")
        GTEST_SKIP() << "runs only as the child of WgtPalumoTeardown.TheProcessEndsAtOnceWithWorkUnderWay";
    child = new Child;
    child->fake = new FakePalumo::Server();
    child->http = new TestKit::HttpServer();
    ASSERT_TRUE(child->http->Start());
    FakePalumo::Server& fake = *child->fake;
    TestKit::HttpServer& http = *child->http;
    // Every object-storage and web request hangs: listings, the storage
    // measurement, the download and the avatar.
    TestKit::HttpReply stalled;
    stalled.mode = TestKit::HttpReply::Mode::Stall;
    stalled.declaredLength = 100;
    for (const QString path : {"/bucket", "/bucket/u7/big.bin", "/avatar.png"})
        http.Route("GET", path, stalled);

    qAddPostRoutine(&CheckAfterTeardown);
    UseShortTiming();
    PalumoTiming timing = PalumoTiming::Get();
    // Calls as long as the real ones: the teardown must not wait for them.
    timing.shortDeadline = 30s;
    timing.callDeadline = 30s;
    timing.httpSeconds = 30;
    PalumoTiming::Set(timing);
    SetServicePort(fake.Port());
    WgtPalumo* palumo = WgtPalumo::Instance(nullptr);
    qAddPostRoutine(&MarkDestroying);

    MessageBoxSink sink; // no box may wait for an answer here
    pb::SignInResp account = SignInReply({Node("node-1", 1)});
    account.mutable_clientasset()->mutable_userasset()->mutable_userinfo()->set_avatar(
        http.Url("/avatar.png").toStdString());
    account.mutable_userrights()->set_cloudimageenabled(true);
    for (auto& [region, config] : *account.mutable_ossconfig())
        config.set_endpoint(http.Url().toStdString());
    // Held until the fake stops, which is after the teardown.
    fake.Set("ClientAsset", FakePalumo::Reply::Of(Accepted<pb::ClientAssetResp>()).Held("hang"));
    fake.Set("ListImage", FakePalumo::Reply::Of(Accepted<pb::ListImageResp>()).Held("hang"));
    fake.Push("SignIn", account);
    auto* login = palumo->findChild<WgtPalumoLogin*>();
    ASSERT_TRUE(login->GetArguments().login("13800000000", "pw").has_value());
    emit login->SglLoginSucceed();

    // A sync round, the images page's fetch, the listing, the storage
    // measurement, a download and the avatar (on the global pool), all in flight.
    Session::Instance()->SyncAssetNow();
    const pb::OssConfig config = Session::Instance()->GetOssConfig(31);
    QTemporaryDir downloads;
    palumo->findChild<WgtPalumoTransfer*>()->GetTransferView()->Download(
        S3::Auth::New(config.ak(), config.sk(), config.endpoint(), config.region(), false), "bucket", "u7/",
        {{"u7/big.bin", 100}}, downloads.path());
    ASSERT_TRUE(WaitFor([&]() {
        return fake.CallCount("ClientAsset") >= 1 && fake.CallCount("ListImage") >= 1 &&
               http.RequestCount("/bucket") >= 2 && http.RequestCount("/bucket/u7/big.bin") >= 1 &&
               http.RequestCount("/avatar.png") >= 1;
    }));
    EXPECT_EQ(ModuleThreads().size(), 3) << ModuleThreads().join(", ").toStdString();
    // The application object goes when this program's main returns.
}

TEST(WgtPalumoTeardown, TheProcessEndsAtOnceWithWorkUnderWay)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(kChildVariable, "1");
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer clock;
    clock.start();
    process.start(QCoreApplication::applicationFilePath(), {QString("--gtest_filter=") + kChildTest});
    const bool finished = process.waitForFinished(60000);
    const qint64 took = clock.elapsed();
    const QString output = QString::fromLocal8Bit(process.readAll());
    ASSERT_TRUE(finished) << output.toStdString();
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(process.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QString("[       OK ] ") + kChildTest)) << output.toStdString();
    EXPECT_TRUE(output.contains("TEARDOWN clean")) << output.toStdString();
    // The calls hang until the fake stops after the teardown: a teardown that
    // waited for them would never end. The bound leaves a loaded machine time
    // to start the child and sign in.
    EXPECT_LT(took, 45000) << output.toStdString();
}

} // namespace
} // namespace PalumoTest
