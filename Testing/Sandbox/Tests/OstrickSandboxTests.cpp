// The Ostrick sandbox: sign in with the demo account through the real login
// page and visit every page of the main menu.
#include <QRadioButton>
#include <QStackedWidget>
#include <QStyleOptionButton>

#include <map>

#include "SandboxTestKit.h"
#include "Support/Wait.h"

namespace {

using namespace std::chrono_literals;

// Whether the radio button's indicator draws anything over its ground: under
// the host's sheets an unchecked indicator without a picture vanished, and
// the choice read as plain text.
bool IndicatorShows(QRadioButton* button)
{
    QStyleOptionButton option;
    option.initFrom(button);
    const QRect rect = button->style()->subElementRect(QStyle::SE_RadioButtonIndicator, &option, button);
    const QImage image = button->grab().toImage().copy(rect);
    const QRgb ground = image.pixel(0, 0);
    int marked = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (qAbs(qRed(pixel) - qRed(ground)) + qAbs(qGreen(pixel) - qGreen(ground)) +
                    qAbs(qBlue(pixel) - qBlue(ground)) >
                96)
                ++marked;
        }
    return marked >= 8;
}

class OstrickSandbox : public SandboxTest::SandboxTest {};

TEST_F(OstrickSandbox, DemoAccountSignsInAndEveryPageShowsItsDemoRows)
{
    // The demo renders two of its underway tasks through on the timeline: a
    // long step keeps them underway however long the sign-in takes.
    Start("Ostrick", 10min);
    Screenshot("OstrickLogin");
    SignIn();
    QWidget* main = nullptr;
    ASSERT_TRUE(TestKit::WaitFor([&] { return (main = Visible<QWidget>("MainPageWidget")); }, 30s));
    auto* pages = main->findChild<QStackedWidget*>("stackedWidget");
    ASSERT_NE(pages, nullptr);
    // Rows of the pages that list the demo's tasks and configurations.
    const std::map<int, std::pair<const char*, int>> rows = {
        {0, {"UnderwayTaskWidget", 3}}, {1, {"CompletedTaskWidget", 3}}, {3, {"RenderConfigCard", 1}}};
    ASSERT_EQ(pages->count(), 8);
    for (int index = 0; index < pages->count(); ++index) {
        pages->setCurrentIndex(index);
        if (const auto found = rows.find(index); found != rows.end())
            EXPECT_TRUE(ShowsWidgets(pages->widget(index), found->second.first, found->second.second)) << index;
        else
            EXPECT_TRUE(TestKit::WaitFor([&] { return pages->widget(index)->isVisible(); }));
        Screenshot(QString("OstrickPage%1").arg(index));
        for (QRadioButton* button : pages->widget(index)->findChildren<QRadioButton*>())
            if (button->isVisible() && !button->text().isEmpty()) {
                EXPECT_TRUE(IndicatorShows(button)) << index << " " << button->text().toStdString();
            }
    }
}

} // namespace
