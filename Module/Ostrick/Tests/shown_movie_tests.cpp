// The module's looping movies run only while they are on screen: a page or
// row that is hidden keeps its frame and goes on from it when shown again.
#include <gtest/gtest.h>

#include <QLabel>
#include <QMovie>
#include <QStackedWidget>
#include <QTest>

#include <functional>
#include <memory>

#include "Pages/tool_desc_widget.h"
#include "Pages/web_tool_page.h"
#include "TaskView/completed_task_widget.h"
#include "TaskView/wait_animation_widget.h"
#include "Widgets/underway_task_widget.h"
#include "Support/PaintCounter.h"
#include "Support/Wait.h"
#include "module_test_kit.h"

namespace {

using OstrickTest::ModuleTest;

class ShownMovieTest : public ModuleTest {
protected:
    void SetUp() override
    {
        ModuleTest::SetUp();
        module(); // registers the animations
    }
};

struct Owner {
    const char* name;
    std::function<QWidget*()> make;
    bool turnsWhenShown; // its movie is on its first page
};

TEST_F(ShownMovieTest, HiddenPagesPauseTheirMoviesAndResumeWhenShown)
{
    const Owner owners[] = {
        {"toolbox page",
         [] {
             auto* page = new ToolDescWidget();
             page->setData(QStringLiteral("说明"), QStringLiteral("://tool_0.gif"));
             return page;
         },
         true},
        {"web tool page", [] { return new WgtOstrickWander(nullptr); }, true},
        {"wait cell",
         [] {
             auto* cell = new WaitAnimationWidget(nullptr);
             cell->start();
             return cell;
         },
         true},
        {"completed row", [] { return new CompletedTaskWidget(nullptr); }, false},
        {"underway row", [] { return new UnderwayTaskWidget(nullptr); }, false},
    };
    for (const Owner& owner : owners) {
        SCOPED_TRACE(owner.name);
        QStackedWidget stack;
        auto* other = new QWidget();
        stack.addWidget(other);
        QWidget* page = owner.make();
        stack.addWidget(page);
        stack.resize(1100, 760);
        stack.setCurrentWidget(page);
        stack.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&stack));

        const QList<QMovie*> movies = page->findChildren<QMovie*>();
        ASSERT_FALSE(movies.isEmpty());
        QList<QMovie*> turning;
        for (QMovie* movie : movies)
            if (movie->state() == QMovie::Running)
                turning << movie;
        if (owner.turnsWhenShown) {
            EXPECT_FALSE(turning.isEmpty());
        }
        // One wait movie at a time: the one the row shows.
        EXPECT_LE(turning.size(), 1);

        stack.setCurrentWidget(other);
        QList<int> frames;
        for (QMovie* movie : movies) {
            EXPECT_NE(movie->state(), QMovie::Running) << movie->fileName().toStdString();
            frames << movie->currentFrameNumber();
        }

        stack.setCurrentWidget(page);
        for (int i = 0; i < movies.size(); ++i) {
            QMovie* movie = movies[i];
            EXPECT_EQ(movie->state() == QMovie::Running, turning.contains(movie)) << movie->fileName().toStdString();
            EXPECT_EQ(movie->currentFrameNumber(), frames[i]) << movie->fileName().toStdString();
        }
    }
}

// A wait cell started on a page nobody sees waits for the page; one stopped
// by its table stays stopped when the page comes back.
TEST_F(ShownMovieTest, AWaitCellFollowsItsPageAndItsTable)
{
    QStackedWidget stack;
    auto* other = new QWidget();
    stack.addWidget(other);
    auto* cell = new WaitAnimationWidget(nullptr);
    stack.addWidget(cell);
    stack.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&stack));

    cell->start();
    EXPECT_TRUE(cell->isRunning());
    EXPECT_FALSE(cell->isTurning());
    stack.setCurrentWidget(cell);
    EXPECT_TRUE(cell->isTurning());

    stack.setCurrentWidget(other);
    cell->stop();
    stack.setCurrentWidget(cell);
    EXPECT_FALSE(cell->isRunning());
    EXPECT_FALSE(cell->isTurning());
}

// The wait movies of the underway rows and cells are decoded once, at the
// 20 x 20 they are shown at: a second turn reads nothing from the file.
TEST_F(ShownMovieTest, WaitMoviesDecodeOneTurnAtTheirShownSize)
{
    const std::pair<const char*, std::function<QWidget*()>> owners[] = {
        {"table cell",
         [] {
             auto* cell = new WaitAnimationWidget(nullptr);
             cell->start();
             return cell;
         }},
        {"underway row",
         [] {
             auto* row = new UnderwayTaskWidget(nullptr);
             auto* pages = row->findChild<QStackedWidget*>("stackedWidget");
             pages->setCurrentWidget(pages->findChild<QWidget*>("pageWaitAnimation"));
             return row;
         }},
    };
    for (const auto& [name, make] : owners) {
        SCOPED_TRACE(name);
        std::unique_ptr<QWidget> owner(make());
        owner->resize(400, 100);
        owner->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(owner.get()));
        QMovie* movie = nullptr;
        for (QMovie* candidate : owner->findChildren<QMovie*>())
            if (candidate->state() == QMovie::Running)
                movie = candidate;
        ASSERT_NE(movie, nullptr);
        ASSERT_GT(movie->frameCount(), 1);
        // One whole turn, then the place in the file is kept through another.
        ASSERT_TRUE(TestKit::WaitFor([&] { return movie->currentFrameNumber() == movie->frameCount() - 1; }));
        ASSERT_TRUE(TestKit::WaitFor([&] { return movie->currentFrameNumber() == 0; }));
        ASSERT_NE(movie->device(), nullptr);
        const qint64 read = movie->device()->pos();
        ASSERT_TRUE(TestKit::WaitFor([&] { return movie->currentFrameNumber() == movie->frameCount() - 1; }));
        EXPECT_EQ(movie->device()->pos(), read);
        EXPECT_EQ(movie->currentPixmap().size(), QSize(20, 20));
    }
}

// A frame of a row's or cell's wait movie repaints the spinner's own pixels:
// the styled row and page under it are not painted again at the movie's
// rate, and the spinner still stands on the page's colour.
TEST_F(ShownMovieTest, AWaitMovieFramePaintsNothingUnderTheSpinner)
{
    const std::pair<const char*, std::function<QWidget*(QWidget*)>> owners[] = {
        {"table cell",
         [](QWidget* page) {
             auto* cell = new WaitAnimationWidget(page);
             cell->start();
             return cell;
         }},
        {"underway row",
         [](QWidget* page) {
             auto* row = new UnderwayTaskWidget(page);
             auto* pages = row->findChild<QStackedWidget*>("stackedWidget");
             pages->setCurrentWidget(pages->findChild<QWidget*>("pageWaitAnimation"));
             return row;
         }},
        {"completed row", [](QWidget* page) { return new CompletedTaskWidget(page); }},
    };
    for (const auto& [name, make] : owners) {
        SCOPED_TRACE(name);
        QWidget page;
        page.setAutoFillBackground(true);
        QPalette palette = page.palette();
        palette.setColor(QPalette::Window, QColor(0, 128, 255));
        page.setPalette(palette);
        page.resize(1100, 200);
        QWidget* owner = make(&page);
        owner->setGeometry(0, 0, 1100, 200);
        auto* spinner = owner->findChild<QLabel*>("labWaitAnimation");
        if (!spinner)
            spinner = owner->findChild<QLabel*>(); // the cell's only label
        ASSERT_NE(spinner, nullptr);
        // The rows show their wait movie on a page of its own.
        for (QWidget* up = spinner; up != owner; up = up->parentWidget())
            if (auto* pages = qobject_cast<QStackedWidget*>(up->parentWidget()))
                pages->setCurrentWidget(up);
        TestKit::PaintCounter painted;
        QList<QWidget*> under;
        for (QWidget* up = spinner->parentWidget(); up; up = up->parentWidget()) {
            under << up;
            painted.Watch(up);
        }
        painted.Watch(spinner);
        page.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
        ASSERT_TRUE(spinner->isVisible());
        ASSERT_TRUE(TestKit::WaitFor([&] { return spinner->testAttribute(Qt::WA_OpaquePaintEvent); }));
        QList<int> before;
        for (QWidget* widget : under)
            before << painted.Of(widget);
        const int frames = painted.Of(spinner);
        ASSERT_TRUE(TestKit::WaitFor([&] { return painted.Of(spinner) > frames + 20; }));
        // Every 50 frames the copy of what lies behind is taken again.
        for (int i = 0; i < under.size(); ++i)
            EXPECT_LE(painted.Of(under[i]) - before[i], 2)
                << under[i]->metaObject()->className() << " " << under[i]->objectName().toStdString();
        if (QString(name) == "table cell") {
            const QImage shot = page.grab().toImage();
            EXPECT_EQ(QColor(shot.pixel(spinner->mapTo(&page, QPoint(0, 0)))), QColor(0, 128, 255));
        }
    }
}

// A web-tool page's page-sized animation is decoded once and then played
// from the frames it keeps.
TEST_F(ShownMovieTest, AWebToolPageKeepsItsDecodedFrames)
{
    WgtOstrickModelView page(nullptr);
    auto* movie = page.findChild<QMovie*>();
    ASSERT_NE(movie, nullptr);
    EXPECT_EQ(movie->cacheMode(), QMovie::CacheAll);
}

} // namespace
