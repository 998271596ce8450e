// The Palumo sandbox: sign in with the demo account through the real login
// page; the node list, the net disk and the images show the demo's rows.
#include <QStackedWidget>
#include <QTableView>

#include "SandboxTestKit.h"
#include "Support/Wait.h"

namespace {

using namespace std::chrono_literals;

class PalumoSandbox : public SandboxTest::SandboxTest {};

// The first child of `page` of that type (and name, if given) on show.
template <class T>
T* FirstVisible(QWidget* page, const char* name)
{
    // An enabled one: the sheets grey a disabled button (a failed node's).
    for (T* child : name ? page->findChildren<T*>(name) : page->findChildren<T*>()) {
        if (child->isVisible() && child->isEnabled())
            return child;
    }
    return nullptr;
}

TEST_F(PalumoSandbox, DemoAccountSignsInAndEveryTabShowsItsDemoRows)
{
    Start("Palumo");
    SignIn();
    QWidget* main = nullptr;
    ASSERT_TRUE(TestKit::WaitFor([&] { return (main = Visible<QWidget>("WgtPalumoMain")); }, 30s));
    auto* pages = main->findChild<QStackedWidget*>("stackedWidget");
    ASSERT_NE(pages, nullptr);
    ASSERT_EQ(pages->count(), 3);

    // The five demo nodes: running, booting on the timeline, failed.
    // Each shot shows the module's sheet on a part it alone draws.
    ASSERT_TRUE(ShowsRows(pages->widget(0), 5));
    QImage shot = Screenshot("PalumoNodeList");
    // A node card's log-in button: the teal outline.
    auto* login = FirstVisible<QWidget>(pages->widget(0), "btnLogin");
    ASSERT_NE(login, nullptr);
    EXPECT_EQ(TestKit::PixelOf(shot, window.get(), login, QPoint(login->width() / 2, 0)), QColor("#009284"));

    pages->setCurrentIndex(1);
    ASSERT_TRUE(ShowsRows(pages->widget(1), 3));
    shot = Screenshot("PalumoNetDisk");
    // The list's empty part: a clear teal where Qt's own list is white.
    auto* table = FirstVisible<QTableView>(pages->widget(1), nullptr);
    ASSERT_NE(table, nullptr);
    QWidget* list = table->viewport();
    const QColor tint = TestKit::PixelOf(shot, window.get(), list, QPoint(list->width() / 2, list->height() - 10));
    EXPECT_GT(tint.green(), tint.red() + 10) << tint.name().toStdString();
    EXPECT_GT(tint.blue(), tint.red() + 10) << tint.name().toStdString();

    pages->setCurrentIndex(2);
    ASSERT_TRUE(ShowsRows(pages->widget(2), 2));
    shot = Screenshot("PalumoImages");
    // An image card's delete button: the red outline.
    auto* remove = FirstVisible<QWidget>(pages->widget(2), "btnDelete");
    ASSERT_NE(remove, nullptr);
    EXPECT_EQ(TestKit::PixelOf(shot, window.get(), remove, QPoint(remove->width() / 2, 0)), QColor("#FF0000"));
}

} // namespace
