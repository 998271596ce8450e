#pragma once
// The fixture of the task-view widget tests: the module's resources with the
// external animations registered, the stored skin cleared, dialogs caught by
// a message box sink, links caught instead of opened, log lines captured and
// the copy and tool-tip pauses shortened.
#include <memory>

#include <QList>
#include <QUrl>

#include <Utils/MessageBoxSink.h>

#include "Main/LogCapture.h"
#include "application/task_entry.h"
#include "skin_test_kit.h"

namespace OstrickTest {

class TaskViewTest : public SkinTest {
public:
    // A task with the texts a row shows.
    static TaskEntry task(const std::string& id, int status = 100, int renderType = 0);

protected:
    void SetUp() override;
    void TearDown() override;

    std::unique_ptr<MessageBoxSink> sink;
    std::unique_ptr<TestKit::LogCapture> logs;
    QList<QUrl> openedLinks;
};

} // namespace OstrickTest
