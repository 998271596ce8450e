// The Zentiq page as the X server shows it (this binary runs on the display
// itself, not offscreen): what a user sees, not what the widgets would draw.
#include <gtest/gtest.h>

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QScreen>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <HostPage.h>
#include <HttpServer.h>

#include "Support/Wait.h"

namespace {

// The host window's background draws its children through a drop shadow.
// The page under it shows on screen from the start, and keeps up with what
// the page draws later.
TEST(HostPageScreen, PageUnderTheWindowShadowShowsAtStartAndStaysCurrent)
{
    TestKit::HttpServer service;
    ASSERT_TRUE(service.Start());
    TestKit::HttpReply html = TestKit::HttpReply::Text(200, "<html><body style=\"background:#0E67E6\"></body></html>");
    html.headers = {{"Content-Type", "text/html; charset=utf-8"}};
    service.Route("GET", "/page.html", html);

    QWidget window;
    window.resize(600, 400);
    auto* windowLayout = new QHBoxLayout(&window);
    windowLayout->setContentsMargins(0, 0, 0, 0);
    auto* background = new QWidget(&window);
    windowLayout->addWidget(background);
    auto* shadow = new QGraphicsDropShadowEffect(&window);
    shadow->setOffset(0, 0);
    shadow->setColor(Qt::lightGray);
    shadow->setBlurRadius(6);
    background->setGraphicsEffect(shadow);
    auto* backgroundLayout = new QHBoxLayout(background);
    backgroundLayout->setContentsMargins(0, 0, 0, 0);
    QObject target;
    auto* page = new WgtHostPage(&target, QUrl(service.Url("/page.html")), background);
    backgroundLayout->addWidget(page);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // What the X server shows at the window's middle.
    auto onScreen = [&] {
        const QPoint middle = window.mapToGlobal(window.rect().center());
        return window.screen()->grabWindow(0, middle.x(), middle.y(), 1, 1).toImage().pixelColor(0, 0);
    };
    EXPECT_TRUE(TestKit::WaitFor([&] { return onScreen() == QColor("#0E67E6"); }, std::chrono::seconds(20)))
        << onScreen().name().toStdString();
    page->View()->page()->runJavaScript("document.body.style.background = '#E6670E';");
    EXPECT_TRUE(TestKit::WaitFor([&] { return onScreen() == QColor("#E6670E"); }, std::chrono::seconds(20)))
        << onScreen().name().toStdString();
}

} // namespace
