/*
 * Points the module's settings at local endpoints, installs short timing and builds the protobuf
 * replies that the session tests queue. SessionTest ties these together: SetUp applies timing and
 * port before it fetches the session, and Login queues a reply on the fake before it makes the
 * call. Settings, timing and session are reached through static calls, so they are shared beyond
 * one fixture.
 */
#include "SessionTestKit.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QHostAddress>
#include <QTcpServer>
#include <QThread>
#include <QWidget>

#include <Utils/Settings.h>

#include <algorithm>

#include "Common/VendrelTiming.h"
#include "Session/ServiceSettings.h"

namespace VendrelTest {

void SetServicePort(int port)
{
    Settings::Instance()->Set("Vendrel", ServiceSettings::kServiceHost, "127.0.0.1");
    Settings::Instance()->Set("Vendrel", ServiceSettings::kServicePort, QString::number(port));
}

void SetConfigHost(const QString& hostUrl)
{
    Settings::Instance()->Set("Vendrel", ServiceSettings::kConfigHost, hostUrl);
    Settings::Instance()->Set("Vendrel", ServiceSettings::kConfigBucket, "/");
}

void UseShortTiming()
{
    VendrelTiming timing;
    timing.connectWindow = std::chrono::milliseconds(300);
    timing.connectLimit = std::chrono::milliseconds(1500);
    timing.configFetchSeconds = 5;
    timing.loginDeadline = std::chrono::seconds(2);
    timing.callDeadline = std::chrono::seconds(4);
    timing.syncDeadline = std::chrono::seconds(3);
    // Stands for one second of a reply's sleep time: SyncReply(100000) makes the loop wait 100000
    // x 20 ms, or 2000 s, longer than any test.
    timing.syncSecond = std::chrono::milliseconds(20);
    timing.syncFailureLimit = 3;
    VendrelTiming::Set(timing);
}

bs::LoginResp LoginReply(const std::string& token)
{
    bs::LoginResp reply;
    reply.mutable_basic()->set_ok(true);
    reply.set_token(token);
    return reply;
}

pb::OSSEntry SealedEntry(const std::string& ak, const std::string& sk, const std::string& key,
                         const std::string& endpoint, const std::string& region, bool useVirtualAddressing)
{
    pb::OSSEntry entry;
    entry.set_ak(Seal(ak, key));
    entry.set_sk(Seal(sk, key));
    entry.set_endpoint(endpoint);
    entry.set_region(region);
    entry.set_use_virtual_addressing(useVirtualAddressing);
    return entry;
}

bs::SyncAssetResp SyncReply(int sleepSeconds)
{
    bs::SyncAssetResp reply;
    // Without an ok basic part the session takes the reply as a refusal and goes offline.
    reply.mutable_basic()->set_ok(true);
    reply.set_sleep_seconds(sleepSeconds);
    return reply;
}

bool WaitBoxesGone()
{
    return WaitFor([] {
        // A widget given to deleteLater stays in allWidgets until its DeferredDelete event is
        // delivered.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const QWidgetList widgets = QApplication::allWidgets();
        return std::none_of(widgets.begin(), widgets.end(), [](QWidget* w) { return w->inherits("MessageBox"); });
    });
}

void SessionTest::SetUp()
{
    UseShortTiming();
    SetServicePort(fake.Port());
    session = Session::Instance();
}

void SessionTest::TearDown()
{
    // The loop must end before the fixture destroys the fake it calls.
    session->StopSyncAsset();
}

bs::LoginResp SessionTest::Login(const std::string& token)
{
    fake.Push("Login", LoginReply(token));
    bs::LoginReq request;
    request.set_user("customer");
    request.set_pass("secret");
    return session->Login(request);
}

} // namespace VendrelTest
