// The node creator against the fake service, driven while it runs modally.
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include <QWindow>

#include <Utils/TabBar.h>

#include "Controller.h"
#include "Creator/OfferCards.h"
#include "Creator/WgtPalumoNodeCreator.h"
#include "ModalDriver/ModalDriver.h"
#include "PagesTestKit.h"
#include "PalumoTiming.h"

namespace PalumoTest {
namespace {

using Kind = MessageBoxSink::Kind;

// Builds one host offer. Each prepaid pair is a period in hours and its discount in percent of the
// price, so {720, 90} means 30 days at 90 %. An empty list together with postPaid false gives a
// host that cannot be paid for in any way.
pb::NodeTypeDesc Host(int type, const std::string& title, float price, int userDiscount, bool postPaid,
                      std::vector<std::pair<int, int>> prepaid, pb::HardwareType hardware)
{
    pb::NodeTypeDesc host;
    host.set_nodetype(static_cast<pb::NodeType>(type));
    host.set_title(title);
    host.set_desc("desc of " + title);
    host.set_price(price);
    host.set_userdiscount(userDiscount);
    host.set_postpaid(postPaid);
    for (const auto& [hours, discount] : prepaid) {
        auto* period = host.add_prepaiddesc();
        period->set_hours(hours);
        period->set_discount(discount);
    }
    host.set_hardwaretype(hardware);
    return host;
}

// `which` is the enum value that an order carries, while `size` is the capacity in GB that is
// compared with the image size. The two must not be mixed up: disk 2 holds 100 GB.
pb::SystemDiskSizeDesc Disk(int which, int size, const std::string& desc)
{
    pb::SystemDiskSizeDesc disk;
    disk.set_systemdisksize(static_cast<pb::SystemDiskSize>(which));
    disk.set_size(size);
    disk.set_desc(desc);
    disk.set_price(0.1f);
    return disk;
}

// The hosts cover the billing combinations: both ways, only pay as you go, only prepaid, prepaid
// with a user discount, and none. Three are CPU and two GPU for the tab filter. The 50 GB disk
// lies below the default image of 100 GB and must drop out of the list. Tests address hosts and
// disks by row, so a changed order here changes what they choose.
pb::ListNodesResp Offers()
{
    pb::ListNodesResp offers;
    offers.mutable_basic()->set_ok(true);
    *offers.add_nodetype() = Host(1, "标准型%1", 3, 100, true, {{720, 90}}, pb::CPU);
    *offers.add_nodetype() = Host(2, "经济型", 2.5f, 100, true, {}, pb::CPU);
    *offers.add_nodetype() = Host(3, "包月型", 1.5f, 100, false, {{720, 90}}, pb::GPU);
    *offers.add_nodetype() = Host(4, "折扣型", 1.5f, 80, false, {{720, 90}}, pb::GPU);
    *offers.add_nodetype() = Host(5, "无计费", 1, 100, false, {}, pb::CPU);
    *offers.add_systemdisksize() = Disk(1, 50, "50G普通盘");
    *offers.add_systemdisksize() = Disk(2, 100, "100G高效云盘");
    *offers.add_systemdisksize() = Disk(3, 256, "256G SSD");
    *offers.add_systemdisksize() = Disk(4, 500, "500G SSD");
    return offers;
}

// Offers of another region: CPU only, every disk below the default image.
pb::ListNodesResp SmallOffers()
{
    pb::ListNodesResp offers;
    offers.mutable_basic()->set_ok(true);
    *offers.add_nodetype() = Host(9, "小型", 0.5f, 100, false, {}, pb::CPU);
    *offers.add_systemdisksize() = Disk(1, 50, "50G普通盘");
    return offers;
}

pb::ImageInfo Image(const std::string& id, const std::string& title, int size, float price)
{
    pb::ImageInfo image;
    image.set_imageid(id);
    image.set_title(title);
    image.set_imagesize(size);
    image.set_price(price);
    return image;
}

// The open dialog's parts.
struct Creator {
    // Borrowed from the modal driver; a Creator is meant to be used only inside the function given
    // to Run.
    QWidget* dialog;

    template <class W>
    W* Part(const char* name) const
    {
        // Gives nullptr when no child has this name and type; most callers use the result
        // unchecked, so a renamed widget in the form crashes the test instead of failing it.
        return dialog->findChild<W*>(name);
    }
    QListView* List(const char* name) const { return Part<QListView>(name); }
    template <class Card>
    Card* Current(const char* list) const
    {
        // Without a current row, or with a card of another type, the result is nullptr, so tests
        // check it or rely on a selection known to exist.
        return qobject_cast<Card*>(List(list)->indexWidget(List(list)->currentIndex()));
    }
    // The cards of a list in row order.
    template <class Card>
    QList<Card*> Cards(const char* list) const
    {
        // A row without a card of the asked type adds a nullptr, so the size of the result is
        // always the row count of the model.
        QList<Card*> cards;
        QAbstractItemModel* model = List(list)->model();
        for (int row = 0; row < model->rowCount(); ++row)
            cards << qobject_cast<Card*>(List(list)->indexWidget(model->index(row, 0)));
        return cards;
    }
    QStringList HostTitles() const
    {
        QStringList titles;
        for (HostTypeCard* card : Cards<HostTypeCard>("lvHostType"))
            titles << QString::fromStdString(card->Desc().title());
        return titles;
    }
    QList<int> DiskSizes() const
    {
        QList<int> sizes;
        for (SystemDiskCard* card : Cards<SystemDiskCard>("lvSystemDisk"))
            sizes << card->Desc().size();
        return sizes;
    }
    QString Text(const char* label) const { return Part<QLabel>(label)->text(); }
    // The row counts within the list as it is filtered at the moment, not within the offers the
    // service sent.
    void Choose(const char* list, int row) const { Part<QListWidget>(list)->setCurrentRow(row); }
    void Click(const char* button) const { Part<QToolButton>(button)->click(); }
    TabBar* Tabs() const { return Part<TabBar>("tabHostType"); }
};

// Runs the real creator dialog against queued service replies. Run queues the host offers,
// registers the test's function with a modal driver and calls Exec; the function then works on the
// open dialog through a Creator. Message boxes go to the sink, which records them and answers
// questions, so no box has to be clicked. Replies and answers must be queued before the action
// that uses them.
class NodeCreator : public PalumoPagesTest {
protected:
    void SetUp() override
    {
        PalumoPagesTest::SetUp();
        main.resize(800, 600);
        main.show();
        // The controller keeps a plain pointer to this fixture's window, which is shown before the
        // sign-in and before any dialog is opened.
        Controller::Instance()->mainWidget = &main;
        SignIn();
    }
    // Opens the creator on `offers` and runs `act` while it is up; the dialog
    // is closed afterwards unless `act` closed it.
    void Run(const pb::ListNodesResp& offers, const std::function<void(const Creator&)>& act)
    {
        // Queued before Exec, which is what asks for the offers.
        fake.Push("ListNodes", offers);
        TestKit::ModalDriver driver;
        bool done = false;
        driver.OnShown("WgtPalumoNodeCreator", [&](QWidget* dialog) {
            // An ASSERT inside `act` returns only from `act`, so the dialog is still closed and
            // `done` still set after a failed check.
            act(Creator{dialog});
            if (dialog->isVisible())
                static_cast<QDialog*>(dialog)->reject();
            done = true;
        });
        WgtPalumoNodeCreator::Exec();
        // Exec may return before the offers have arrived and the dialog is up, so its return
        // proves nothing; `done` tells that the function ran to its end.
        ASSERT_TRUE(WaitFor([&]() { return done; }, std::chrono::seconds(30)));
        // Waits for the dialog to be gone, so that no visible creator is left behind when the test
        // goes on.
        ASSERT_TRUE(WaitFor([&]() { return !Open(); }));
    }
    static bool Open()
    {
        // Hidden windows are in this list too, so a closed dialog that is not yet deleted must be
        // told apart by its visibility.
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window->inherits("WgtPalumoNodeCreator") && window->isVisible())
                return true;
        }
        return false;
    }
    // The summary of an OK that the customer then declines.
    QString Summary(const Creator& creator)
    {
        // The number of questions so far is also the index of the next one. No answer is set here,
        // so this counts on the sink declining; used after AnswerQuestion(true) it could place an
        // order.
        const int asked = sink.Shown(Kind::Question).size();
        creator.Click("btnOk");
        EXPECT_EQ(sink.Shown(Kind::Question).size(), asked + 1);
        return sink.Shown(Kind::Question).value(asked).text;
    }
    // Entries read "title|text". With no box yet the index is -1 and value() gives an empty
    // string, so a comparison fails cleanly instead of reading out of range.
    QString LastError() const { return Boxes().value(Boxes().size() - 1); }

    QWidget main;
};

TEST_F(NodeCreator, ExecWithoutOffersOpensNothing)
{
    fake.Push("ListNodes", Refused<pb::ListNodesResp>("无库存"));
    TestKit::ModalDriver driver;
    // The handler does nothing; it is there so that Handled() can show at the end that no creator
    // ever came up.
    driver.OnShown("WgtPalumoNodeCreator", [](QWidget*) {});
    WgtPalumoNodeCreator::Exec();
    ASSERT_TRUE(WaitFor([&]() { return !Boxes().isEmpty(); }));
    EXPECT_EQ(Boxes(), QStringList({"创建机器失败|获取可创建机器配置失败，无库存"}));
    EXPECT_EQ(fake.Calls("ListNodes")[0].As<pb::ListNodesReq>().ossarea(), pb::TENCENT_SHANGHAI) << "first region";

    pb::SignInResp noRegions = SignInReply();
    noRegions.clear_arealist();
    SignIn(noRegions);
    WgtPalumoNodeCreator::Exec();
    // No wait is needed here: without a region nothing is requested, and the error is there when
    // Exec returns.
    EXPECT_EQ(LastError(), "创建机器失败|获取可创建机器配置失败，没有可用的区域");
    // A marker: with regions again the next list is asked for; a list asked
    // for without regions would have come before it.
    fake.Push("ListNodes", Refused<pb::ListNodesResp>("无库存"));
    SignIn(SignInReply());
    WgtPalumoNodeCreator::Exec();
    ASSERT_TRUE(WaitFor([&]() { return Boxes().size() == 3; }));
    EXPECT_EQ(LastError(), "创建机器失败|获取可创建机器配置失败，无库存");
    // The first and the third Exec asked for a list, the second did not.
    EXPECT_EQ(fake.CallCount("ListNodes"), 2u);
    EXPECT_EQ(driver.Handled(), 0);
}

TEST_F(NodeCreator, StartsFromTheFirstOffersWithTheDefaultImage)
{
    Run(Offers(), [&](const Creator& c) {
        EXPECT_EQ(c.Tabs()->CurrentIndex(), 0);
        EXPECT_EQ(c.HostTitles(), QStringList({"标准型%1", "经济型", "包月型", "折扣型", "无计费"}));
        ASSERT_NE(c.Current<HostTypeCard>("lvHostType"), nullptr);
        EXPECT_EQ(c.Current<HostTypeCard>("lvHostType")->Desc().nodetype(), 1);
        // The first host offers pay as you go and one period of 720 hours, which makes two cards;
        // pay as you go is the one with 0 hours.
        ASSERT_EQ(c.Cards<PayTypeCard>("lvPayType").size(), 2);
        EXPECT_EQ(c.Current<PayTypeCard>("lvPayType")->Desc().hours(), 0) << "pay as you go first";
        EXPECT_EQ(c.DiskSizes(), QList<int>({100, 256, 500})) << "disks of at least 100 GB";
        EXPECT_EQ(c.Current<SystemDiskCard>("lvSystemDisk")->Desc().size(), 100);
        EXPECT_EQ(c.Text("labImage"), "默认");
        EXPECT_EQ(c.Text("labImageSize"), "100G");
        EXPECT_EQ(c.Text("labImagePrice"), "0.0元/时");
        EXPECT_EQ(c.Part<QSpinBox>("spNumber")->value(), 1);
        EXPECT_EQ(c.Part<QComboBox>("cbRegion")->count(), 2);
        EXPECT_EQ(c.Part<QComboBox>("cbRegion")->itemData(1, Qt::UserRole).toInt(), 1);
        // Adding the first entry to a combo box changes its current index, which would start a
        // second load if that change were taken for a choice by the customer.
        EXPECT_EQ(fake.CallCount("ListNodes"), 1u) << "filling the region box loads nothing";
    });
}

TEST_F(NodeCreator, SummaryAndAmounts)
{
    Run(Offers(), [&](const Creator& c) {
        // Stays at 3 for all the cases below, yet the amounts do not grow with it: the summary
        // states the price of one machine.
        c.Part<QSpinBox>("spNumber")->setValue(3);
        EXPECT_EQ(Summary(c), "机器配置：标准型%1\n镜像：默认[100G(0.0元/时)]\n系统盘大小：100G高效云盘\n"
                              "购买时长：按量付费( 3元/时)\n购买数量：3")
            << "%1 in a title stays; 3 fills a width of two";
        struct Case {
            int host;
            int pay;
            QString duration;
        };
        // Price times hours times discount, without the disk: 1.5 × 720 × 0.9 = 972 and 3 × 720 ×
        // 0.9 = 1944. The host with a user discount of 80 gives 1.5 × 720 × 0.8 = 864, so the 90
        // of the period is not applied on top, which would give 777.6.
        const std::vector<Case> cases = {
            {1, 0, "按量付费(2.5元/时)"}, {2, 0, "30天(972元)"}, {3, 0, "30天(864元)"}, {0, 1, "30天(1944元)"}};
        for (const auto& k : cases) {
            // The host has to be chosen first, because the pay types listed depend on it and a pay
            // row chosen earlier would belong to the previous host.
            c.Choose("lvHostType", k.host);
            c.Choose("lvPayType", k.pay);
            EXPECT_TRUE(Summary(c).contains("\n购买时长：" + k.duration + "\n")) << k.duration.toStdString();
        }
        EXPECT_EQ(fake.CallCount("RunNode"), 0u) << "declined: nothing sent";
        EXPECT_TRUE(c.dialog->isVisible());
    });
}

TEST_F(NodeCreator, TabsFilterHostTypesLocally)
{
    Run(Offers(), [&](const Creator& c) {
        // Tab 0 shows all hosts, tab 1 those with CPU hardware and tab 2 those with GPU hardware.
        c.Tabs()->SlotSetCurrent(1);
        EXPECT_EQ(c.HostTitles(), QStringList({"标准型%1", "经济型", "无计费"}));
        c.Tabs()->SlotSetCurrent(2);
        EXPECT_EQ(c.HostTitles(), QStringList({"包月型", "折扣型"}));
        // The host selected before was filtered out, so the first remaining one becomes current,
        // and its single prepaid period replaces the two pay types shown until then.
        EXPECT_EQ(c.Current<HostTypeCard>("lvHostType")->Desc().title(), "包月型");
        EXPECT_EQ(c.Cards<PayTypeCard>("lvPayType").size(), 1);
        EXPECT_EQ(fake.CallCount("ListNodes"), 1u);
    });
}

TEST_F(NodeCreator, ValidationStopsAtTheFirstMissingChoice)
{
    Run(Offers(), [&](const Creator& c) {
        // Row 4 is the host without any billing. It has a disk selected, so the pay type is the
        // only choice missing.
        c.Choose("lvHostType", 4);
        EXPECT_TRUE(c.Cards<PayTypeCard>("lvPayType").isEmpty());
        c.Click("btnOk");
        EXPECT_EQ(LastError(), "创建失败|请选择付费类型。");

        // Another region: only a host type without pay types and disks below 100 GB.
        fake.Push("ListNodes", SmallOffers());
        c.Part<QComboBox>("cbRegion")->setCurrentIndex(1);
        // The offers arrive later than the index change, so the new title is the sign that they
        // have been taken over.
        ASSERT_TRUE(WaitFor([&]() { return c.HostTitles() == QStringList({"小型"}); }));
        EXPECT_TRUE(c.DiskSizes().isEmpty());
        // Both disk and pay type are missing now, and only the first of them in checking order is
        // reported.
        c.Click("btnOk");
        EXPECT_EQ(LastError(), "创建失败|请选择系统盘大小。") << "the disk before the pay type";

        // The only host of this region is a CPU one, so the GPU tab is empty and all three choices
        // are missing.
        c.Tabs()->SlotSetCurrent(2);
        EXPECT_TRUE(c.HostTitles().isEmpty());
        c.Click("btnOk");
        EXPECT_EQ(LastError(), "创建失败|请选择机器配置。") << "the host type first";
        // None of the three attempts got as far as the order question, so the checks come before
        // it.
        EXPECT_TRUE(sink.Shown(Kind::Question).isEmpty());
    });
}

TEST_F(NodeCreator, RegionChangeKeepsTheTabAndFallsBackToTheDefaultImage)
{
    Run(Offers(), [&](const Creator& c) {
        c.Tabs()->SlotSetCurrent(2);
        const int payRows = c.Cards<PayTypeCard>("lvPayType").size();

        fake.Push("ListNodes", SmallOffers());
        auto* region = c.Part<QComboBox>("cbRegion");
        region->setCurrentIndex(1);
        // The call count alone could be reached before the reply is applied. The GPU tab held two
        // hosts until then, so the empty list shows that the new offers are in.
        ASSERT_TRUE(WaitFor([&]() { return fake.CallCount("ListNodes") == 2 && c.HostTitles().isEmpty(); }));
        EXPECT_EQ(fake.Calls("ListNodes")[1].As<pb::ListNodesReq>().ossarea(), pb::ALIYUN_SHANGHAI);
        EXPECT_EQ(c.Tabs()->CurrentIndex(), 2) << "the tab stays";
        EXPECT_EQ(c.Cards<PayTypeCard>("lvPayType").size(), payRows) << "no host type: pay types stay";

        fake.Push("ListNodes", Refused<pb::ListNodesResp>("区域维护中"));
        // The tab goes back to all hosts first, so that the CPU host of the second region is
        // visible and can be seen to survive the refused load.
        c.Tabs()->SlotSetCurrent(0);
        region->setCurrentIndex(0);
        ASSERT_TRUE(WaitFor([&]() { return !Boxes().isEmpty(); }));
        EXPECT_EQ(LastError(), "修改区域失败|获取可创建机器配置失败，区域维护中");
        EXPECT_EQ(region->currentIndex(), 0) << "the new region stays chosen";
        EXPECT_EQ(c.HostTitles(), QStringList({"小型"})) << "the previous offers stay";
    });
}

TEST_F(NodeCreator, ImageListFailures)
{
    struct Case {
        const char* name;
        std::vector<FakePalumo::Reply> replies;
        // The box expected for the case, and below it how many image lists may be requested: 1
        // when the custom list is refused, as the system list is then not asked for, otherwise 2.
        QString error;
        std::size_t calls;
    };
    pb::ListImageResp custom;
    custom.mutable_basic()->set_ok(true);
    *custom.add_imageinfo() = Image("c1", "我的镜像", 256, 1.2f);
    const std::vector<Case> cases = {
        {"custom list fails",
         {FakePalumo::Reply::Of(Refused<pb::ListImageResp>("自定义失败"))},
         "获取可用镜像失败|自定义失败",
         1},
        {"system list fails",
         {FakePalumo::Reply::Of(custom), FakePalumo::Reply::Of(Refused<pb::ListImageResp>("系统失败"))},
         "获取可用镜像失败|系统失败",
         2},
    };
    Run(Offers(), [&](const Creator& c) {
        for (const auto& k : cases) {
            fake.ClearCalls();
            for (const auto& reply : k.replies)
                fake.Push("ListImage", reply);
            // Boxes add up over the cases, so each wait looks for one more than were there before.
            const int shown = Boxes().size();
            c.Click("btnSelectImage");
            ASSERT_TRUE(WaitFor([&]() { return Boxes().size() > shown; })) << k.name;
            EXPECT_EQ(LastError(), k.error) << k.name;
            // A marker: the next refused list; a further call of this case would come before it.
            fake.Push("ListImage", FakePalumo::Reply::Of(Refused<pb::ListImageResp>("标记")));
            c.Click("btnSelectImage");
            ASSERT_TRUE(WaitFor([&]() { return Boxes().size() > shown + 1; })) << k.name;
            EXPECT_EQ(LastError(), "获取可用镜像失败|标记") << k.name;
            // The extra call is the marker's own.
            EXPECT_EQ(fake.CallCount("ListImage"), k.calls + 1) << k.name;
            EXPECT_EQ(c.Text("labImage"), "默认") << k.name;
        }
    });
}

TEST_F(NodeCreator, AChosenImageFiltersTheDisksAndGoesIntoTheOrder)
{
    pb::ListImageResp custom;
    custom.mutable_basic()->set_ok(true);
    *custom.add_imageinfo() = Image("c1", "我的镜像", 256, 1.2f);
    *custom.add_imageinfo() = Image("", "无编号", 10, 0);
    pb::ListImageResp system;
    system.mutable_basic()->set_ok(true);
    *system.add_imageinfo() = Image("s1", "Windows", 60, 0);
    Run(Offers(), [&](const Creator& c) {
        fake.Push("ListImage", custom);
        fake.Push("ListImage", system);
        QStringList offered;
        // A second driver next to the one in Run: it waits for another window class and answers
        // the selector that opens on top of the creator.
        TestKit::ModalDriver selector;
        selector.OnShown("WgtPalumoImageSelector", [&](QWidget* dialog) {
            for (auto* radio : dialog->findChildren<QRadioButton*>())
                offered << radio->text();
            // The first button is the custom image of 256 GB, since custom images are listed
            // before system ones.
            dialog->findChildren<QRadioButton*>().first()->setChecked(true);
            dialog->findChild<QToolButton*>("btnOk")->click();
        });
        c.Click("btnSelectImage");
        // Two lists are fetched one after the other before the selector opens, so the changed
        // label is what marks the end of the whole chain.
        ASSERT_TRUE(WaitFor([&]() { return c.Text("labImage") != "默认"; }));
        // The custom entry of 10 GB is not offered, and each title gets its origin added.
        EXPECT_EQ(offered, QStringList({"我的镜像 (自定义镜像)", "Windows (系统镜像)"}));
        const auto calls = fake.Calls("ListImage");
        ASSERT_EQ(calls.size(), 2u);
        EXPECT_EQ(calls[0].As<pb::ListImageReq>().imagetype(), pb::IAMGETYPE_CUSTOM);
        EXPECT_EQ(calls[1].As<pb::ListImageReq>().imagetype(), pb::IMAGETYPE_SYSTEM);
        EXPECT_EQ(calls[1].As<pb::ListImageReq>().ossarea(), pb::TENCENT_SHANGHAI);
        EXPECT_EQ(c.Text("labImage"), "我的镜像 (自定义镜像)");
        EXPECT_EQ(c.Text("labImageSize"), "256G");
        EXPECT_EQ(c.Text("labImagePrice"), "1.2元/时");
        EXPECT_EQ(c.DiskSizes(), QList<int>({256, 500})) << "a disk as large as the image stays";
        EXPECT_TRUE(Summary(c).contains("\n镜像：我的镜像 (自定义镜像)[256G(1.2元/时)]\n"));

        // Only after Summary, which needs the question to be declined.
        sink.AnswerQuestion(true);
        // The refusal does not matter here; the test looks only at the request that was sent.
        fake.Push("RunNode", Refused<pb::RunNodeResp>("x"));
        c.Click("btnOk");
        ASSERT_TRUE(fake.WaitForCalls("RunNode", 1, std::chrono::seconds(30)));
        EXPECT_EQ(fake.Calls("RunNode")[0].As<pb::RunNodeReq>().imageid(), "c1");
    });
}

TEST_F(NodeCreator, ARefusedOrderKeepsEveryChoice)
{
    Run(Offers(), [&](const Creator& c) {
        // Row 2 can only be paid for in advance, so its 720 hours are selected without a further
        // choice and show up in the order.
        c.Choose("lvHostType", 2);
        c.Part<QLineEdit>("leCustomName")->setText("  ");
        c.Part<QSpinBox>("spNumber")->setValue(5);
        sink.AnswerQuestion(true);
        fake.Push("RunNode", Refused<pb::RunNodeResp>("余额不足"));
        c.Click("btnOk");
        ASSERT_TRUE(WaitFor([&]() { return !Boxes().isEmpty(); }));
        EXPECT_EQ(Boxes(), QStringList({"创建失败|余额不足"}));
        const auto order = fake.Calls("RunNode")[0].As<pb::RunNodeReq>();
        EXPECT_EQ(order.title(), "  ") << "a name of spaces goes as it is";
        EXPECT_EQ(order.ossarea(), pb::TENCENT_SHANGHAI);
        EXPECT_EQ(order.nodetype(), 3);
        // The enum value of the 100 GB disk, the first one the default image leaves in the list,
        // and not its size.
        EXPECT_EQ(order.systemdisksize(), 2);
        EXPECT_EQ(order.imageid(), "");
        EXPECT_EQ(order.prepaidhours(), 720);
        EXPECT_EQ(order.count(), 5);
        EXPECT_EQ(order.userid(), 7);
        // After a refusal the dialog stays open with its inputs, so the customer can change one
        // thing and order again.
        EXPECT_TRUE(c.dialog->isVisible());
        EXPECT_EQ(c.Current<HostTypeCard>("lvHostType")->Desc().title(), "包月型");
        EXPECT_EQ(c.Part<QLineEdit>("leCustomName")->text(), "  ");
        EXPECT_EQ(c.Part<QSpinBox>("spNumber")->value(), 5);
    });
}

TEST_F(NodeCreator, AnAcceptedOrderClosesTheDialogAndWakesTheSync)
{
    // A loop wait of minutes, so that a ClientAsset call means a wake-up.
    PalumoTiming timing = PalumoTiming::Get();
    timing.syncSecond = std::chrono::seconds(60);
    PalumoTiming::Set(timing);
    bool closed = false;
    Run(Offers(), [&](const Creator& c) {
        // Drops the calls made while signing in and opening, so that the ClientAsset call waited
        // for below must come after the order.
        fake.ClearCalls();
        sink.AnswerQuestion(true);
        c.Click("btnOk");
        // Noted in here, because Run itself rejects a dialog that is still open and would hide
        // that the order did not close it.
        closed = WaitFor([&]() { return !c.dialog->isVisible(); });
    });
    EXPECT_TRUE(closed);
    EXPECT_EQ(fake.Calls("RunNode")[0].As<pb::RunNodeReq>().title(), "未命名");
    // The limit of 30 seconds is below the loop wait of 60 set above, so a call within it points
    // to the wake-up.
    EXPECT_TRUE(fake.WaitForCalls("ClientAsset", 1, std::chrono::seconds(30)));
    EXPECT_TRUE(Boxes().isEmpty());
}

TEST_F(NodeCreator, TheWaitBoxOfExecDoesNotBlockTheDialog)
{
    Run(Offers(), [&](const Creator& c) {
        QToolButton* cancel = c.Part<QToolButton>("btnCancel");
        QWindow* window = c.dialog->windowHandle();
        // The dialog has a window handle only once it has been shown; the click below needs it.
        ASSERT_NE(window, nullptr);
        // A click through the window system, which refuses input to blocked windows.
        QTest::mouseClick(window, Qt::LeftButton, {}, cancel->mapTo(c.dialog, cancel->rect().center()));
        EXPECT_TRUE(WaitFor([&]() { return !c.dialog->isVisible(); }));
    });
}

} // namespace
} // namespace PalumoTest
