// The customer card: the chat button opens the configured address, a failure
// gives the open-page error, and the card stays open either way.
#include <QToolButton>

#include "Widgets/customer_widget.h"
#include "main_page_test_kit.h"

namespace {

using Kind = MessageBoxSink::Kind;

class CustomerWidgetTest : public OstrickTest::MainPageTest {};

TEST_F(CustomerWidgetTest, ChatOpensTheConfiguredAddressAndStaysOpen)
{
    OstrickTest::setSetting("CustomerServiceUrl", "https://chat.site.test/after-sales");
    CustomerWidget card(nullptr);
    card.show();
    EXPECT_EQ(card.size(), QSize(252, 206));
    auto* chat = card.findChild<QToolButton*>("btnCustomerQQ");
    EXPECT_EQ(chat->text(), "微信交谈");
    EXPECT_FALSE(chat->icon().isNull());
    for (bool opens : {true, false}) {
        SCOPED_TRACE(opens);
        openedLinks.clear();
        sink->Clear();
        answerLinks(opens);
        chat->click();
        ASSERT_EQ(openedLinks.size(), 1);
        EXPECT_EQ(openedLinks[0].toString(), "https://chat.site.test/after-sales");
        EXPECT_EQ(sink->Shown(Kind::Error).size(), opens ? 0 : 1);
        if (!opens) {
            EXPECT_EQ(sink->Shown(Kind::Error)[0].title, "网页跳转失败");
        }
        EXPECT_TRUE(card.isVisible());
    }
}

} // namespace
