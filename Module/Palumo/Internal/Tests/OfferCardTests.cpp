// The node creator's offer cards and the images page's image card.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QLabel>
#include <QTest>
#include <QToolButton>

#include "Creator/OfferCards.h"
#include "Image/WgtPalumoImageCard.h"
#include "Support/TextFit.h"

namespace {

// A missing label gives "<no name>" instead of a null dereference, so the failed comparison tells
// which label was not found.
QString Text(QWidget* card, const char* name)
{
    auto* label = card->findChild<QLabel*>(name);
    return label ? label->text() : QString("<no %1>").arg(name);
}

// userDiscount is a percentage of the list price: 2.5 at 80 gives 2.5 * 80 / 100 = 2.0.
struct HostCase {
    float price;
    int userDiscount;
    QString priceText;
};

TEST(OfferCards, HostTypeShowsTheCustomersPriceAndTheListPriceWhenDiscounted)
{
    // Only 100 leaves the list price out. A discount of 0 is taken literally and makes the price
    // 0.0, and one above 100 raises it: 3.0 at 150 gives 4.5.
    const std::vector<HostCase> cases = {
        {2.5f, 80, "2.0元/时(原价2.5元/时)"},
        {2.5f, 100, "2.5元/时"},
        {2.5f, 0, "0.0元/时(原价2.5元/时)"},
        {3.0f, 150, "4.5元/时(原价3.0元/时)"},
    };
    for (const auto& c : cases) {
        pb::NodeTypeDesc desc;
        desc.set_title("标准型");
        desc.set_desc("8核 16G");
        desc.set_price(c.price);
        desc.set_userdiscount(c.userDiscount);
        HostTypeCard card(desc, nullptr);
        EXPECT_EQ(Text(&card, "labPrice"), c.priceText) << c.userDiscount;
        EXPECT_EQ(Text(&card, "labTitle"), "标准型");
        EXPECT_EQ(Text(&card, "labDesc"), "8核 16G");
        EXPECT_EQ(card.size(), QSize(260, 90));
        EXPECT_EQ(card.Desc().userdiscount(), c.userDiscount);
    }
}

// A host type's description of any length keeps to the card's one line:
// cut with "…", whole as tool tip.
TEST(OfferCards, HostTypeCutsALongDescriptionWithTheWholeAsToolTip)
{
    pb::NodeTypeDesc desc;
    desc.set_title("高性能 8核16G");
    const QString whole = "Windows Server 2019，适合办公与轻量渲染，预装常用设计软件";
    desc.set_desc(whole.toStdString());
    HostTypeCard card(desc, nullptr);
    card.show();
    // What fits depends on the width the label gets, so the text is read only once the card is on
    // screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&card));
    auto* label = card.findChild<QLabel*>("labDesc");
    // 0x2026 is the single character "…", not three dots.
    EXPECT_TRUE(label->text().endsWith(QChar(0x2026))) << label->text().toStdString();
    EXPECT_EQ(label->toolTip(), whole);
    EXPECT_EQ(Text(&card, "labTitle"), "高性能 8核16G");
    TestKit::ExpectTextsFit(&card, "host type card");
}

// Hours are shown as whole days and the discount, a percentage, in tenths: 720 hours are 30 days,
// 85 reads "8.5折".
struct PayCase {
    int hours;
    int discount;
    QString desc;
    QString discountText;
};

TEST(OfferCards, PayTypeShowsDaysOrPayAsYouGoAndTheDiscount)
{
    // 36 hours round down to one day. A discount of 0 leaves the label empty, while 100 is still
    // written out as "10.0折". Zero hours mean pay as you go instead of "0天".
    const std::vector<PayCase> cases = {
        {24, 0, "1天", ""},           {36, 85, "1天", "8.5折"}, {720, 90, "30天", "9.0折"},
        {720, 100, "30天", "10.0折"}, {0, 0, "按量付费", ""},
    };
    for (const auto& c : cases) {
        pb::prepaidDesc desc;
        desc.set_hours(c.hours);
        desc.set_discount(c.discount);
        PayTypeCard card(desc, nullptr);
        EXPECT_EQ(Text(&card, "labDesc"), c.desc) << c.hours;
        EXPECT_EQ(Text(&card, "labDiscount"), c.discountText) << c.hours;
        EXPECT_EQ(card.size(), QSize(120, 30));
    }
}

// The label named labDesc carries the size here. The description is not displayed but stays
// readable through Desc(), which returns the offer the card was made from.
TEST(OfferCards, SystemDiskShowsItsSizeNotItsDescription)
{
    pb::SystemDiskSizeDesc desc;
    desc.set_size(200);
    desc.set_desc("高效云盘");
    desc.set_price(0.5f);
    SystemDiskCard card(desc, nullptr);
    EXPECT_EQ(Text(&card, "labDesc"), "200G");
    EXPECT_EQ(Text(&card, "labPrice"), "0.5元/时");
    EXPECT_EQ(card.Desc().desc(), "高效云盘");
}

TEST(ImageCard, ShowsStatusSizeAndTimes)
{
    // Built from local time, so the expected "03-04 05:06:07" does not depend on the time zone of
    // the machine.
    const qint64 created = QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)).toSecsSinceEpoch();
    pb::ImageInfo image;
    // The explicit length is needed to get the zero byte into the string. The 12 bytes are six for
    // the two characters, the zero and "ignor"; the card shows only what stands before the zero.
    image.set_title(std::string("办公\0ignored", 12));
    image.set_imageid("img-1");
    image.set_useable(true);
    image.set_imagesize(0);
    image.set_createtime(created);
    // Zero here and a negative value further down both mean that there is no expiry to show, and
    // give "-".
    image.set_expiretime(0);
    WgtPalumoImageCard card(nullptr);
    card.SetImage(image);
    auto* remove = card.findChild<QToolButton*>("btnDelete");
    EXPECT_EQ(Text(&card, "labTitle"), "办公");
    EXPECT_EQ(Text(&card, "labStatus"), "可用");
    EXPECT_FALSE(remove->isHidden());
    EXPECT_EQ(Text(&card, "labSize"), "0G");
    EXPECT_EQ(Text(&card, "labCreateTime"), "03-04 05:06:07");
    EXPECT_EQ(Text(&card, "labExpireTime"), "-");
    EXPECT_EQ(card.size(), QSize(260, 200));

    // The same card is filled a second time, so SetImage has to replace each earlier text and also
    // take back the delete button it had shown.
    image.set_useable(false);
    image.set_imagesize(256);
    image.set_expiretime(-5);
    card.SetImage(image);
    EXPECT_EQ(Text(&card, "labStatus"), "<font color=\"red\">不可用（创建中）</font>");
    EXPECT_TRUE(remove->isHidden());
    EXPECT_EQ(Text(&card, "labSize"), "256G");
    EXPECT_EQ(Text(&card, "labExpireTime"), "-");

    // On screen, a title longer than the card is cut with "…" and shows
    // whole as tool tip; the other texts fit.
    const QString longTitle = QString("渲染节点模板").repeated(6);
    image.set_title(longTitle.toStdString());
    card.SetImage(image);
    card.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&card));
    auto* title = card.findChild<QLabel*>("labTitle");
    EXPECT_TRUE(title->text().endsWith(QChar(0x2026))) << title->text().toStdString();
    EXPECT_EQ(title->toolTip(), longTitle);
    TestKit::ExpectTextsFit(&card, "image card");
}

} // namespace
