// One customer's session ends (signed out, or offline) and another signs in:
// no page shows the first one's nodes, images, files or transfers, and what
// the first one still had running stops.
#include <QCoreApplication>
#include <QListWidget>
#include <QTableWidget>
#include <QTemporaryDir>

#include <Utils/MessageBoxSink.h>
#include <Utils/S3/Auth.h>
#include <Utils/S3TransferCard.h>
#include <Utils/S3TransferView.h>

#include "Controller.h"
#include "HttpServer.h"
#include "PalumoTestKit.h"
#include "WgtPalumo.h"
#include "WgtPalumoLogin.h"
#include "WgtPalumoTransfer.h"

namespace PalumoTest {
namespace {

using TestKit::HttpReply;
using TestKit::HttpRequest;

// A bucket listing with one file under the asked prefix.
HttpReply Listing(const HttpRequest& request)
{
    // Fully decoded, so a prefix sent as "u7%2F" is compared and echoed as "u7/".
    const QString prefix = request.query.queryItemValue("prefix", QUrl::FullyDecoded);
    // For the prefix "u7/" the second argument is "u7", which gives the key "u7/file-of-u7.txt".
    // The file name thus tells whose listing a page shows. Both arguments go into one arg() call,
    // so text from the first is never taken for a placeholder.
    const QString xml = QString("<?xml version=\"1.0\" encoding=\"UTF-8\"?><ListBucketResult><Name>bucket</Name>"
                                "<Prefix>%1</Prefix><KeyCount>1</KeyCount><IsTruncated>false</IsTruncated>"
                                "<Contents><Key>%1file-of-%2.txt</Key><Size>5</Size>"
                                "<LastModified>2026-01-01T00:00:00.000Z</LastModified></Contents></ListBucketResult>")
                            .arg(prefix, prefix.left(prefix.size() - 1));
    return HttpReply::Text(200, xml.toUtf8());
}

// Drives the real pages against a fake service and a loopback storage server. Account() builds a
// customer, SignInThroughThePage() signs them in, and the widget pointers let a test read what the
// pages show.
class AccountSwitch : public PalumoTest {
protected:
    void SetUp() override
    {
        PalumoTest::SetUp();
        ASSERT_TRUE(http.Start());
        http.Route("GET", "/bucket", &Listing);
        // Announces 100 bytes and then stalls, so a download of this file keeps running until
        // something stops it. A file that completed would not show that the session's end stops
        // transfers.
        HttpReply stalled;
        stalled.mode = HttpReply::Mode::Stall;
        stalled.declaredLength = 100;
        http.Route("GET", "/bucket/u7/big.bin", stalled);
        palumo = WgtPalumo::Instance(nullptr);
        // Comes before the lookups below, which search among palumo's children.
        palumo->BuildPages();
        login = palumo->findChild<WgtPalumoLogin*>();
        nodes = palumo->findChild<QWidget*>("wgtNodeList")->findChild<QListWidget*>("listWidget");
        images = palumo->findChild<QWidget*>("wgtImage")->findChild<QListWidget*>("listWidget");
        files = palumo->findChild<QWidget*>("wgtNetDisk")->findChild<QTableWidget*>("tableWidget");
        auto* transfer = palumo->findChild<WgtPalumoTransfer*>();
        // The transfer page is dereferenced on the next line, so a failed lookup has to end SetUp
        // here.
        ASSERT_TRUE(login && nodes && images && files && transfer);
        transfers = transfer->GetTransferView();
    }
    // User `user` with the prefix "u<user>/" in both regions, served by the loopback server.
    pb::SignInResp Account(int user, bool imageService, const std::vector<pb::TaskInfo>& nodeList)
    {
        pb::SignInResp reply = SignInReply(nodeList);
        reply.mutable_clientasset()->mutable_userasset()->mutable_userinfo()->set_id(user);
        reply.mutable_userrights()->set_cloudimageenabled(imageService);
        // All accounts share one server, so the prefix is what tells them apart: user 7 lists
        // "u7/" and user 8 lists "u8/".
        for (auto& [region, config] : *reply.mutable_ossconfig()) {
            config.set_endpoint(http.Url().toStdString());
            config.set_uploadprefix("u" + std::to_string(user) + "/");
        }
        return reply;
    }
    // The answers are queued before the login call, since that call and the signal after it set
    // off the requests. The function returns void because ASSERT_TRUE needs that; a failed one
    // leaves only this helper, not the test.
    void SignInThroughThePage(const pb::SignInResp& reply)
    {
        // The storage report after the region's announcement keeps the rights.
        pb::UpdateUserRightsOssResp reported;
        reported.mutable_basic()->set_ok(true);
        *reported.mutable_userrights() = reply.userrights();
        fake.Set("UpdateUserRightsOss", reported);
        fake.Push("SignIn", reply);
        ASSERT_TRUE(login->GetArguments().login("13800000000", "pw").has_value());
        // The login function is called directly, so the page's success signal is emitted by hand.
        // The event pass then delivers what was queued by it.
        emit login->SglLoginSucceed();
        QCoreApplication::processEvents();
    }
    int VisibleNodes() const
    {
        // Rows that exist but are hidden do not count, so a list that keeps spare rows for reuse
        // can still read as 0.
        int visible = 0;
        for (int row = 0; row < nodes->count(); ++row)
            visible += nodes->item(row)->isHidden() ? 0 : 1;
        return visible;
    }
    // Empty unless there is exactly one row. A leftover row of the previous account beside the
    // right one therefore fails the comparison too.
    QString File() const { return files->rowCount() == 1 ? files->item(0, 0)->text() : QString(); }

    MessageBoxSink sink;
    TestKit::HttpServer http;
    QTemporaryDir downloads;
    WgtPalumo* palumo = nullptr;
    WgtPalumoLogin* login = nullptr;
    QListWidget* nodes = nullptr;
    QListWidget* images = nullptr;
    QTableWidget* files = nullptr;
    S3TransferView* transfers = nullptr;
};

// Each round signs in user 7, ends the session in one of the two ways, checks the emptied pages
// and then signs in user 8. The pages are the same objects in both rounds, so the second also
// starts from what the first left.
TEST_F(AccountSwitch, TheNextAccountSeesNothingOfThePreviousOne)
{
    for (const bool offline : {false, true}) {
        const std::string how = offline ? "offline" : "signed out";
        pb::ListImageResp ownImages;
        ownImages.mutable_basic()->set_ok(true);
        ownImages.add_imageinfo()->set_imageid("image-of-7");
        fake.Push("ListImage", ownImages);
        SignInThroughThePage(Account(7, true, {Node("node-of-7", 1)}));
        // The pages must be filled first; otherwise the checks for 0 further down would pass
        // without anything having been cleared.
        ASSERT_TRUE(WaitFor([&]() { return images->count() == 1 && File() == "file-of-u7.txt"; })) << how;
        EXPECT_EQ(VisibleNodes(), 1);
        const pb::OssConfig config = session->GetOssConfig(31);
        // The server's count runs on over both rounds. In the second round it is already above 0,
        // so only a rise over this starting value proves that the new download has reached the
        // server.
        const int asked = http.RequestCount("/bucket/u7/big.bin");
        // The size of 100 matches the length the stalled reply declares.
        transfers->Download(S3::Auth::New(config.ak(), config.sk(), config.endpoint(), config.region(), false),
                            "bucket", "u7/", {{"u7/big.bin", 100}}, downloads.path());
        ASSERT_TRUE(WaitFor([&]() { return http.RequestCount("/bucket/u7/big.bin") > asked; }))
            << (transfers->Cards().isEmpty() ? "no card" : transfers->Cards()[0]->Message().toStdString());

        if (offline) {
            // UNAUTHENTICATED takes the session offline on its first occurrence, whereas other
            // transport errors must exceed a failure limit. The wake-up spares the test the loop's
            // normal wait.
            fake.Push("ClientAsset", FakePalumo::Reply::Error(grpc::StatusCode::UNAUTHENTICATED, "登录已过期"));
            session->SyncAssetNow();
            // The offline signal comes from the sync thread, so the page change has to be waited
            // for. SglLogout in the other branch is emitted on this thread.
            ASSERT_TRUE(WaitFor([&]() { return palumo->currentIndex() == 0; }));
        } else {
            emit Controller::Instance()->SglLogout();
        }
        QCoreApplication::processEvents();
        EXPECT_EQ(VisibleNodes(), 0) << how;
        EXPECT_EQ(images->count(), 0) << how;
        EXPECT_EQ(files->rowCount(), 0) << how;
        EXPECT_TRUE(transfers->Cards().isEmpty()) << how << ": its transfer stopped and left the list";

        // The next customer has no image service, no nodes and files of their own.
        fake.ClearCalls();
        SignInThroughThePage(Account(8, false, {}));
        // The new account's file shows that the pages have taken in the sign-in. Checking for
        // absent images and nodes before that would prove little.
        ASSERT_TRUE(WaitFor([&]() { return File() == "file-of-u8.txt"; })) << how;
        EXPECT_EQ(images->count(), 0) << how << ": no card, so no \"删除\" with the old image";
        EXPECT_EQ(VisibleNodes(), 0) << how;
        // Without the image service the page must not even ask. The calls were cleared before this
        // sign-in, so those of user 7 do not count.
        EXPECT_EQ(fake.CallCount("ListImage"), 0u);
        // Ends user 8's session, so the next round does not begin with someone signed in.
        emit Controller::Instance()->SglLogout();
    }
}

} // namespace
} // namespace PalumoTest
