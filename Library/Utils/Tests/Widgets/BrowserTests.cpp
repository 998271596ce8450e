// The browser dialog under a real display: it loads its page, carries its
// title and returns from exec() when closed.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QWebEngineView>

#include "Utils/Browser.h"
#include "SheetSelectors.h"
#include "WaitFor.h"

TEST(BrowserTest, ShowsThePageModallyAndReturnsWhenClosed)
{
    QTemporaryDir dir;
    const QString page = QDir(dir.path()).filePath("page.html");
    QFile file(page);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<html><head><title>充值页</title></head><body>ok</body></html>");
    file.close();

    Browser browser(nullptr, QUrl::fromLocalFile(page).toString(), "充值");
    EXPECT_EQ(browser.windowTitle(), "充值");
    EXPECT_EQ(browser.findChild<QLabel*>("labTitle")->text(), "充值");
    ASSERT_NE(browser.findChild<QToolButton*>("btnJumpBrowser"), nullptr);

    bool loaded = false;
    QObject::connect(browser.View(), &QWebEngineView::loadFinished, [&](bool ok) { loaded = ok; });
    QTimer::singleShot(0, [&] {
        WaitFor([&] { return loaded; }, 30000);
        browser.findChild<QToolButton*>("btnClose")->click();
    });
    EXPECT_EQ(browser.exec(), QDialog::Rejected);
    EXPECT_TRUE(loaded);
    EXPECT_EQ(browser.View()->title(), "充值页");
}

TEST(BrowserTest, EveryChildTheSheetsSelectExists)
{
    Browser browser(nullptr, "about:blank", "充值");
    const auto selected = NamesSelectedUnder({"Browser"});
    ASSERT_TRUE(selected.contains("Browser"));
    for (const QString& name : selected["Browser"])
        EXPECT_NE(browser.findChild<QObject*>(name), nullptr) << "the sheets select #" << name.toStdString();
}
