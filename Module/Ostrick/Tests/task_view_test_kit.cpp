#include "task_view_test_kit.h"

#include <QCoreApplication>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QResource>
#include <QScrollBar>
#include <QToolButton>

#include "Common/ostrick_timing.h"
#include "Common/sysutil.h"

namespace OstrickTest {

void TaskViewTest::SetUp()
{
    SkinTest::SetUp();
    static const bool animations =
        QResource::registerResource(QCoreApplication::applicationDirPath() + QStringLiteral("/osk_gif.rcc"));
    ASSERT_TRUE(animations);
    OstrickTiming timing = OstrickTiming::Get();
    timing.copiedButtonPause = std::chrono::milliseconds(60);
    timing.copyTipPause = std::chrono::milliseconds(60);
    OstrickTiming::Set(timing);
    sink = std::make_unique<MessageBoxSink>();
    logs = std::make_unique<TestKit::LogCapture>();
    sysutil::setUrlOpener([this](const QUrl& url) {
        openedLinks << url;
        return true;
    });
}

void TaskViewTest::TearDown()
{
    sysutil::setUrlOpener({});
    logs.reset();
    sink.reset();
    SkinTest::TearDown();
}

TaskEntry TaskViewTest::task(const std::string& id, int status, int renderType)
{
    TaskEntry t;
    t.taskId = id;
    t.sceneName = "scene_" + id + ".max";
    t.cameraName = "Camera001";
    t.status = status;
    t.renderType = renderType;
    t.startAt = 1715000000;
    t.useSeconds = 3723;
    t.consumeActual = 12.5f;
    return t;
}

TaskEntry TaskViewTest::detailedTask(const std::string& id, int status, int renderType)
{
    TaskEntry t = task(id, status, renderType);
    t.nodeTypeDesc = "32核 128G";
    t.useSeconds = 3725;
    t.consumeOriginal = 12.5f;
    t.consumeActual = 10.0f;
    t.realCost = 8.0f;
    t.consumeDiscountDesc = "9折";
    t.consumeTicketDesc = "新用户券";
    t.consumeTicketOffset = 2.5f;
    t.resultSavePath = "D:/results/" + id;
    t.curMemoryPercent = 40;
    t.maxMemoryPercent = 75;
    t.sourceFileSize = 1073741824;
    t.resolution = "1920 × 1080";
    t.renderParams.mutable_maxvrayrenderparams()->set_rendercolorchannel(true);
    t.renderParams.mutable_maxvrayrenderparams()->set_vrmapsize(4);
    return t;
}

void TaskViewTest::expectPageMovesScrollToTop(QWidget* owner, QAbstractScrollArea* view,
                                              const std::function<int()>& currentPage)
{
    QApplication::processEvents();
    QScrollBar* bar = view->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    const std::pair<const char*, int> moves[] = {
        {"btnPageNext", 2}, {"btnPageFinally", 3}, {"btnPageLast", 2}, {"btnPageFirst", 1}};
    for (const auto& [name, page] : moves) {
        bar->setValue(bar->maximum());
        owner->findChild<QToolButton*>(name)->click();
        EXPECT_EQ(currentPage(), page) << name;
        EXPECT_EQ(bar->value(), 0) << name;
    }
}

} // namespace OstrickTest
