#include "task_view_test_kit.h"

#include <QCoreApplication>
#include <QResource>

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

} // namespace OstrickTest
