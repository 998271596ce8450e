#pragma once
// The fixture of the task-view widget tests: the module's resources with the
// external animations registered, the stored skin cleared, dialogs caught by
// a message box sink, links caught instead of opened, log lines captured and
// the copy and tool-tip pauses shortened.
#include <functional>
#include <memory>

#include <QList>
#include <QUrl>

#include <Utils/MessageBoxSink.h>

#include "Main/LogCapture.h"
#include "application/task_entry.h"
#include "skin_test_kit.h"

class QAbstractScrollArea;
class QWidget;

namespace OstrickTest {

class TaskViewTest : public SkinTest {
public:
    // A task with the texts a row shows.
    static TaskEntry task(const std::string& id, int status = 100, int renderType = 0);
    // A task with every field of the detail card (V-Ray parameters only).
    static TaskEntry detailedTask(const std::string& id, int status, int renderType);
    // On a view of three pages, from the end of the scroll range: next, last,
    // previous and first each move the page and scroll back to the top.
    static void expectPageMovesScrollToTop(QWidget* owner, QAbstractScrollArea* view,
                                           const std::function<int()>& currentPage);

protected:
    void SetUp() override;
    void TearDown() override;

    std::unique_ptr<MessageBoxSink> sink;
    std::unique_ptr<TestKit::LogCapture> logs;
    QList<QUrl> openedLinks;
};

} // namespace OstrickTest
