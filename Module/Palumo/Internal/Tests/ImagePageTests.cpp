// The images page and its refresh worker against the fake service.
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

#include <Utils/QueryLineEdit.h>

#include <functional>

#include "Controller.h"
#include "Image/WgtPalumoImage.h"
#include "Image/WgtPalumoImageCard.h"
#include "Main/LogCapture.h"
#include "PagesTestKit.h"
#include "PalumoTiming.h"

#include "Support/TextFit.h"

namespace PalumoTest {
namespace {

using Kind = MessageBoxSink::Kind;

pb::ImageInfo Image(const std::string& id, const std::string& title)
{
    pb::ImageInfo image;
    image.set_imageid(id);
    image.set_title(title);
    image.set_useable(true);
    image.set_imagesize(60);
    return image;
}

pb::ListImageResp Images(const std::vector<pb::ImageInfo>& images)
{
    pb::ListImageResp reply;
    reply.mutable_basic()->set_ok(true);
    for (const auto& image : images)
        *reply.add_imageinfo() = image;
    return reply;
}

class ImagePage : public PalumoPagesTest {
protected:
    void SetUp() override
    {
        PalumoPagesTest::SetUp();
        PalumoTiming timing = PalumoTiming::Get();
        timing.imageRefresh = std::chrono::seconds(60);
        PalumoTiming::Set(timing);
        SignIn(WithImageService(true));
        Controller::Instance()->SetRegion(pb::TENCENT_SHANGHAI);
        page = std::make_unique<WgtPalumoImage>(nullptr);
        stack = page->findChild<QStackedWidget*>("stackedWidget");
        list = page->findChild<QListWidget*>("listWidget");
        query = page->findChild<QueryLineEdit*>("leQuery");
    }
    void TearDown() override
    {
        page.reset();
        PalumoPagesTest::TearDown();
    }
    static pb::SignInResp WithImageService(bool on)
    {
        pb::SignInResp reply = SignInReply();
        reply.mutable_userrights()->set_cloudimageenabled(on);
        return reply;
    }
    // The titles of the cards, in order.
    QStringList Cards() const
    {
        QStringList titles;
        for (int row = 0; row < list->count(); ++row)
            titles << list->itemWidget(list->item(row))->findChild<QLabel*>("labTitle")->text();
        return titles;
    }
    // After wakes the worker must ignore: once it has taken them (it sleeps
    // again), moves to another region, still ignored, lets `allow` make the
    // worker fetch, and wakes it. Its fetch, of the new region, is the only
    // kind there is: a fetch of an ignored wake would have asked for the old
    // region before it.
    void ExpectOnlyTheMarkerFetch(const std::function<void()>& allow)
    {
        ASSERT_TRUE(TestKit::ThreadSleeps("PalumoImages"));
        Controller* controller = Controller::Instance();
        const pb::OssArea other =
            controller->region == pb::ALIYUN_SHANGHAI ? pb::TENCENT_SHANGHAI : pb::ALIYUN_SHANGHAI;
        controller->SetRegion(other);
        allow();
        emit controller->SglImageRemoved();
        ASSERT_TRUE(fake.WaitForCalls("ListImage", 1, std::chrono::seconds(30)));
        for (const auto& call : fake.Calls("ListImage"))
            EXPECT_EQ(call.As<pb::ListImageReq>().ossarea(), other) << "an ignored wake fetched";
    }
    // Wakes the worker through a region announcement and waits for the fetch.
    void Fetch(const pb::ListImageResp& reply)
    {
        const std::size_t before = fake.CallCount("ListImage");
        QSignalSpy updated(page.get(), &WgtPalumoImage::SglUpdateListView);
        fake.Push("ListImage", reply);
        emit Controller::Instance()->SglRegionChanged();
        ASSERT_TRUE(fake.WaitForCalls("ListImage", before + 1, std::chrono::seconds(30)));
        if (reply.basic().ok()) {
            ASSERT_TRUE(WaitFor([&]() { return !updated.isEmpty(); }));
        }
        DeliverQueued();
    }
    // Runs the slots already queued to the page (the worker's list update):
    // a call queued behind them comes after.
    void DeliverQueued()
    {
        bool delivered = false;
        QMetaObject::invokeMethod(
            page.get(), [&]() { delivered = true; }, Qt::QueuedConnection);
        ASSERT_TRUE(WaitFor([&]() { return delivered; }));
    }

    std::unique_ptr<WgtPalumoImage> page;
    QStackedWidget* stack = nullptr;
    QListWidget* list = nullptr;
    QueryLineEdit* query = nullptr;
};

TEST_F(ImagePage, StartsOnTheListPageAndFetchesWhenWoken)
{
    EXPECT_EQ(stack->currentIndex(), 2);
    Fetch(Images({Image("a", "办公"), Image("b", "渲染")}));
    // A fetch before the first wake would have come first and taken the list.
    EXPECT_EQ(fake.CallCount("ListImage"), 1u) << "no fetch before the first wake";
    const auto sent = fake.Calls("ListImage")[0].As<pb::ListImageReq>();
    EXPECT_EQ(sent.ossarea(), pb::TENCENT_SHANGHAI);
    EXPECT_EQ(sent.imagetype(), pb::IAMGETYPE_CUSTOM);
    EXPECT_EQ(sent.userid(), 7);
    EXPECT_EQ(Cards(), QStringList({"办公", "渲染"}));
    EXPECT_EQ(stack->currentIndex(), 2);
    EXPECT_EQ(list->item(0)->sizeHint(), QSize(260, 200));
}

TEST_F(ImagePage, ImagesWithoutIdCountAsNoImages)
{
    Fetch(Images({Image("", "a"), Image("", "b")}));
    EXPECT_TRUE(Cards().isEmpty());
    EXPECT_EQ(stack->currentIndex(), 1);
    EXPECT_EQ(page->findChild<QLabel*>("labEmptyText")->text(), "当前区域没有自定义镜像......");
    page->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
    TestKit::ExpectTextsFit(page.get(), "images page, no images");
    Fetch(Images({Image("", "a"), Image("x", "b")}));
    EXPECT_EQ(Cards(), QStringList({"b"}));
    EXPECT_EQ(stack->currentIndex(), 2);
}

TEST_F(ImagePage, SearchFiltersTheStoredList)
{
    Fetch(Images({Image("1", "Office"), Image("2", "office 2"), Image("3", "渲染Office")}));
    struct Case {
        QString query;
        QStringList cards;
    };
    for (const auto& c : std::vector<Case>{{"", {"Office", "office 2", "渲染Office"}},
                                           {"  ", {"Office", "office 2", "渲染Office"}},
                                           {" Office ", {"Office", "渲染Office"}},
                                           {"fice 2", {"office 2"}},
                                           {"nothing", {}}}) {
        query->setText(c.query);
        EXPECT_EQ(Cards(), c.cards) << c.query.toStdString();
        EXPECT_EQ(stack->currentIndex(), 2) << "the region has images";
    }
    EXPECT_EQ(fake.CallCount("ListImage"), 1u) << "the search fetches nothing";
}

TEST_F(ImagePage, FetchesOnRegionCreatedAndRemoved)
{
    Fetch(Images({Image("a", "one")}));
    fake.Push("ListImage", Images({Image("b", "two")}));
    emit Controller::Instance()->SglImageRemoved();
    ASSERT_TRUE(fake.WaitForCalls("ListImage", 2, std::chrono::seconds(30)));

    // The region change and the creation both wake the worker: every fetch from here gives "three".
    fake.Set("ListImage", Images({Image("c", "three")}));
    QSignalSpy regionChanged(Controller::Instance(), &Controller::SglRegionChanged);
    emit Controller::Instance()->SglImageCreated(pb::ALIYUN_SHANGHAI);
    EXPECT_EQ(Controller::Instance()->region, pb::ALIYUN_SHANGHAI);
    EXPECT_EQ(regionChanged.count(), 1);
    ASSERT_TRUE(fake.WaitForCalls("ListImage", 3, std::chrono::seconds(30)));
    EXPECT_EQ(fake.Calls("ListImage")[2].As<pb::ListImageReq>().ossarea(), pb::ALIYUN_SHANGHAI);
    ASSERT_TRUE(WaitFor([&]() { return Cards() == QStringList({"three"}); }));
}

TEST_F(ImagePage, AFailingFetchKeepsTheCardsWithOneErrorLine)
{
    Fetch(Images({Image("a", "one")}));
    TestKit::LogCapture log;
    pb::ListImageResp refused;
    refused.mutable_basic()->set_msg("服务繁忙");
    Fetch(refused);
    ASSERT_TRUE(WaitFor([&]() { return !log.Messages(google::GLOG_ERROR).empty(); }));
    // A marker: a second refused fetch; anything the first one still did came before its line.
    refused.mutable_basic()->set_msg("标记");
    Fetch(refused);
    ASSERT_TRUE(WaitFor([&]() { return log.Messages(google::GLOG_ERROR).size() >= 2; }));
    DeliverQueued();
    EXPECT_EQ(Cards(), QStringList({"one"}));
    EXPECT_EQ(stack->currentIndex(), 2);
    const auto errors = log.Messages(google::GLOG_ERROR);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0], "WgtPalumoImage::Refresh 获取镜像列表失败 服务繁忙");
    EXPECT_EQ(errors[1], "WgtPalumoImage::Refresh 获取镜像列表失败 标记");
    EXPECT_TRUE(sink.Shown().isEmpty());
}

TEST_F(ImagePage, NoFetchWithoutTheServiceAndTheInformationPageOnARightsChange)
{
    // (The running loop is stopped first: its end would clear the user id,
    // and a worker without a user ignores wakes for that reason alone.)
    session->StopSyncAsset();
    SignIn(WithImageService(false));
    ASSERT_EQ(session->GetUserId(), 7);
    emit Controller::Instance()->SglRegionChanged();
    emit Controller::Instance()->SglImageRemoved();
    EXPECT_EQ(stack->currentIndex(), 2);
    emit Controller::Instance()->SglUserRightsChanged();
    EXPECT_EQ(stack->currentIndex(), 0);
    EXPECT_TRUE(
        page->findChild<QWidget*>("textEdit")->property("plainText").toString().startsWith("软件环境服务功能说明"));
    page->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
    TestKit::ExpectTextsFit(page.get(), "images page, the service's information");

    // "开通" runs the opening flow; declined, nothing is sent.
    page->findChild<QToolButton*>("btnOpen")->click();
    ASSERT_EQ(sink.Shown(Kind::Question).size(), 1);
    EXPECT_EQ(sink.Shown(Kind::Question)[0].button, "确认开通");
    EXPECT_EQ(fake.CallCount("CloudImageEnable"), 0u);

    // A marker: with the service, a wake fetches.
    ExpectOnlyTheMarkerFetch([this]() {
        // (The running loop is stopped first: its end clears the user id.)
        session->StopSyncAsset();
        SignIn(WithImageService(true));
    });
}

TEST_F(ImagePage, InternalUsersNeverFetch)
{
    Controller::Instance()->internalUser = true;
    emit Controller::Instance()->SglRegionChanged();
    // A marker: back to a customer, a wake fetches.
    ExpectOnlyTheMarkerFetch([]() { Controller::Instance()->internalUser = false; });
}

TEST_F(ImagePage, AWakeDuringAFetchIsKept)
{
    fake.Push("ListImage", FakePalumo::Reply::Of(Images({Image("a", "one")})).Held("first"));
    emit Controller::Instance()->SglImageRemoved();
    ASSERT_TRUE(fake.WaitForCalls("ListImage", 1, std::chrono::seconds(30)));
    // The fetch is held by the service while the second wake comes.
    emit Controller::Instance()->SglImageRemoved();
    fake.Release("first");
    EXPECT_TRUE(fake.WaitForCalls("ListImage", 2, std::chrono::seconds(30)));
}

TEST_F(ImagePage, AListOfARegionLeftMeanwhileIsNotStored)
{
    fake.Push("ListImage", FakePalumo::Reply::Of(Images({Image("a", "old region")})).Held("old region"));
    fake.Push("ListImage", Images({Image("b", "new region")}));
    QSignalSpy updated(page.get(), &WgtPalumoImage::SglUpdateListView);
    emit Controller::Instance()->SglRegionChanged();
    ASSERT_TRUE(fake.WaitForCalls("ListImage", 1, std::chrono::seconds(30)));
    // The region is left while the service holds the old region's list.
    Controller::Instance()->SetRegion(pb::ALIYUN_SHANGHAI);
    fake.Release("old region");
    ASSERT_TRUE(fake.WaitForCalls("ListImage", 2, std::chrono::seconds(30)));
    ASSERT_TRUE(WaitFor([&]() { return Cards() == QStringList({"new region"}); }));
    EXPECT_EQ(updated.count(), 1) << "the old region's list was dropped";
    EXPECT_EQ(fake.Calls("ListImage")[1].As<pb::ListImageReq>().ossarea(), pb::ALIYUN_SHANGHAI);
}

TEST_F(ImagePage, DestroyingThePageReturnsAtOnceDuringAFetch)
{
    PalumoTiming timing = PalumoTiming::Get();
    timing.callDeadline = std::chrono::seconds(30);
    PalumoTiming::Set(timing);
    // The service holds the fetch until it stops.
    fake.Push("ListImage", FakePalumo::Reply::Of(Images({})).Held("never"));
    TestKit::LogCapture log;
    emit Controller::Instance()->SglRegionChanged();
    ASSERT_TRUE(fake.WaitForCalls("ListImage", 1, std::chrono::seconds(30)));
    QElapsedTimer clock;
    clock.start();
    page.reset();
    EXPECT_LT(clock.elapsed(), 10000) << "the fetch never ends: the destruction cancels it";
    EXPECT_TRUE(log.Messages(google::GLOG_ERROR).empty()) << "a cancelled fetch is no failure";
}

TEST_F(ImagePage, ACardsDeleteGoesToTheSession)
{
    Fetch(Images({Image("img-9", "one")}));
    sink.AnswerQuestion(true);
    fake.Push("ListImage", Images({}));
    list->itemWidget(list->item(0))->findChild<QToolButton*>("btnDelete")->click();
    ASSERT_TRUE(fake.WaitForCalls("DeleteImage", 1, std::chrono::seconds(30)));
    EXPECT_EQ(fake.Calls("DeleteImage")[0].As<pb::DeleteImageReq>().imageid(), "img-9");
    ASSERT_TRUE(WaitFor([&]() { return fake.CallCount("ListImage") == 2; })) << "removal wakes the page";
    ASSERT_TRUE(WaitFor([&]() { return stack->currentIndex() == 1; }));
}

} // namespace
} // namespace PalumoTest
