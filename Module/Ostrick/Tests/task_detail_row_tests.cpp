// The task detail row: its texts, the checked task's stripe, the pill and
// its signals.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "TaskView/task_detail_task_widget.h"
#include "task_view_test_kit.h"

namespace OstrickTest {
namespace {

// The style is worked out once from the finished task, so a test that later edits data.task leaves
// data.style as it was. A test that wants another pill colour sets data.style itself.
TaskDetailTaskWidget::Data rowData(const std::string& id, bool checked, int renderType = 0)
{
    TaskDetailTaskWidget::Data data;
    data.checked = checked;
    data.task = TaskViewTest::task(id, 50, renderType);
    data.style = data.task.statusStyle();
    return data;
}

using TaskDetailRowTest = TaskViewTest;

TEST_F(TaskDetailRowTest, TextsStripeAndPill)
{
    TaskDetailTaskWidget row(nullptr);
    row.show();
    const auto label = [&](const char* name) { return row.findChild<QLabel*>(name)->text(); };
    QLayout* back = row.findChild<QWidget*>("wgtBack")->layout();

    // With render type 1001 the row reads cameraName as the target version, so "2018" shows as
    // "模型转换至2018", and status 50 is labelled as converting.
    TaskDetailTaskWidget::Data conversion = rowData("t1", true, 1001);
    conversion.task.cameraName = "2018";
    row.setData(conversion);
    EXPECT_EQ(label("labCgFileName"), "scene_t1.max");
    EXPECT_EQ(label("labCameraName"), "模型转换至2018");
    EXPECT_EQ(label("labStatus"), "转换中");
    EXPECT_EQ(back->contentsMargins(), QMargins(6, 0, 0, 0));
    QApplication::processEvents();
    QLabel* status = row.findChild<QLabel*>("labStatus");
    // The sample point lies two pixels below the label's top edge at half its width, where the
    // pill's fill is expected rather than its text. It is mapped to the row because the row is
    // what gets sampled.
    const QPoint pill = status->mapTo(&row, QPoint(status->width() / 2, 2));
    EXPECT_EQ(pixelAt(&row, pill), QColor("#3E8EF7"));

    // The same row is filled a second time, so the stripe's margin, the camera text and the pill
    // colour of the checked task must all be replaced.
    TaskDetailTaskWidget::Data plain = rowData("t2", false, 1);
    plain.task.cameraName.clear();
    plain.style.color = "#FD727A";
    row.setData(plain);
    EXPECT_EQ(label("labCameraName"), "");
    EXPECT_EQ(back->contentsMargins(), QMargins(0, 0, 0, 0));
    EXPECT_EQ(pixelAt(&row, pill), QColor("#FD727A"));
}

TEST_F(TaskDetailRowTest, PressesAndTheMoreButton)
{
    TaskDetailTaskWidget row(nullptr);
    row.show();
    row.setData(rowData("t7", false));
    QSignalSpy pressed(&row, &TaskDetailTaskWidget::sglMouseClicked);
    QSignalSpy more(&row, &TaskDetailTaskWidget::sglMoreOperator);

    row.findChild<QToolButton*>("btnMore")->click();
    EXPECT_EQ(more.count(), 1);
    EXPECT_EQ(more[0][0].toString(), "t7");
    // Unlike click(), this sends real mouse events, which would reach the row if the button let
    // them through. The row must not count them as a press on itself.
    QTest::mouseClick(row.findChild<QToolButton*>("btnMore"), Qt::LeftButton);
    EXPECT_EQ(pressed.count(), 0);

    QTest::mousePress(&row, Qt::LeftButton, {}, QPoint(30, 30));
    // A press on a child label has to arrive at the row too, and the right button reports the task
    // just as the left one does.
    QTest::mousePress(row.findChild<QLabel*>("labCgFileName"), Qt::RightButton);
    ASSERT_EQ(pressed.count(), 2);
    EXPECT_EQ(pressed[0][0].toString(), "t7");
    EXPECT_EQ(pressed[1][0].toString(), "t7");
}

} // namespace
} // namespace OstrickTest
