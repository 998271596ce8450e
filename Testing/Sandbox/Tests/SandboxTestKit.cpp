#include "SandboxTestKit.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include "Main/TestRoots.h"
#include "Support/Wait.h"
#include "TrayDock.h"
#include "WgtMain.h"

namespace SandboxTest {

using namespace std::chrono_literals;

void SandboxTest::TearDown()
{
    // The window's pages (a web page among them) end while the application
    // still runs: their deferred deletions are run here, not at exit.
    window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    if (sandbox) {
        EXPECT_TRUE(sandbox->Stop()) << "the sandbox did not stop";
    }
}

void SandboxTest::Start(const QString& brand, std::chrono::milliseconds step)
{
    root = TestKit::TestRoot() + "/sandbox";
    sandbox = std::make_unique<Services>();
    const auto started = sandbox->Start(brand, root, step);
    ASSERT_TRUE(started) << started.error().toStdString();
    const QByteArray& out = *started;
    // "sandbox: demo account <Brand>: <name> / <password>"
    const QByteArray prefix = "sandbox: demo account " + brand.toUtf8() + ": ";
    for (const QByteArray& line : out.split('\n')) {
        if (line.startsWith(prefix))
            accounts << QString::fromUtf8(line.mid(prefix.size()));
    }

    // The client reads the settings the sandbox wrote for it.
    const QString settings = qEnvironmentVariable("DOCK_SETTINGS_DIR") + "/settings.json";
    QFile::remove(settings);
    ASSERT_TRUE(QFile::copy(root + "/settings/settings.json", settings));

    window = std::make_unique<WgtMain>(TrayDock::DisplayName());
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
}

void SandboxTest::SignIn()
{
    ASSERT_FALSE(accounts.isEmpty()) << "the sandbox printed no demo account";
    const QStringList account = accounts.first().split(" / ");
    ASSERT_EQ(account.size(), 2);
    // Every brand tab has a login page: the one on show is this brand's.
    QLineEdit* user = nullptr;
    ASSERT_TRUE(TestKit::WaitFor([&] { return (user = Visible<QLineEdit>("leUser")); }));
    user->setText(account[0]);
    Visible<QLineEdit>("lePass")->setText(account[1]);
    auto* login = Visible<QToolButton>("btnLogin");
    ASSERT_NE(login, nullptr);
    login->click();
}

bool SandboxTest::ShowsRows(QWidget* page, int rows)
{
    return TestKit::WaitFor(
        [&] {
            for (auto* view : page->findChildren<QAbstractItemView*>()) {
                if (view->isVisible() && view->model() && view->model()->rowCount(view->rootIndex()) >= rows)
                    return true;
            }
            return false;
        },
        30s);
}

bool SandboxTest::ShowsWidgets(QWidget* page, const char* className, int count)
{
    return TestKit::WaitFor(
        [&] {
            int shown = 0;
            for (auto* widget : page->findChildren<QWidget*>()) {
                if (widget->inherits(className) && widget->isVisible())
                    ++shown;
            }
            return shown >= count;
        },
        30s);
}

QImage SandboxTest::Screenshot(const QString& name)
{
    const QImage shot = TestKit::Screenshot(window.get(), name, "sandbox");
    if (shot.isNull())
        return shot;
    // Every text of the running host reads at 3:1, the level of large text,
    // but where the brand's palette or the service gives its colour.
    TestKit::ExpectReadable(window.get(), name, shot, 3.0, TestKit::BrandColours(name));
    EXPECT_EQ(shot.size(), QSize(1350, 800)) << name.toStdString();
    // The base sheet dressed the window: the current tab wears its gradient,
    // a saturated colour where Qt's own look is grey.
    QToolButton* current = nullptr;
    for (auto* button : window->findChild<QWidget*>("tabBar")->findChildren<QToolButton*>()) {
        if (button->objectName().startsWith("btnTab") && button->isChecked())
            current = button;
    }
    if (current == nullptr) {
        ADD_FAILURE() << name.toStdString() << ": no current tab";
        return shot;
    }
    const QColor tab = TestKit::PixelOf(shot, window.get(), current, QPoint(current->width() / 2, 8));
    EXPECT_GT(tab.hsvSaturation(), 100) << name.toStdString() << ": " << tab.name().toStdString();
    return shot;
}

} // namespace SandboxTest
