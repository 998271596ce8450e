// The node card: texts, status pill, buttons, copies, ticks.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDateTime>
#include <QImage>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <Utils/ToolTip.h>

#include "Node/WgtPalumoNodeCard.h"
#include "PagesTestKit.h"
#include "Support/TextFit.h"

namespace PalumoTest {
namespace {

// Drives one node card with hand-made tasks and reads back what its child widgets show, finding
// them by object name. The card is built together with the fixture, before SetUp signs in, so
// region names from the sign-in can reach it only later, when a task is set. The tests pass a node
// through Show and then check labels, buttons, clipboard, tick or the requests that reach the fake
// service.
class NodeCard : public PalumoPagesTest {
protected:
    void SetUp() override
    {
        PalumoPagesTest::SetUp();
        SignIn();
    }
    QString Text(const char* name) const { return card.findChild<QLabel*>(name)->text(); }
    QToolButton* Button(const char* name) const { return card.findChild<QToolButton*>(name); }
    // The colour painted under the status text, above it.
    QColor PillColour() const
    {
        // The colour comes from a rendered picture of the label, so the check covers what is
        // painted and not a style setting.
        auto* pill = card.findChild<QLabel*>("labStatus");
        return TestKit::TopOf(pill->grab().toImage(), pill, pill, 1);
    }
    // Hands over a fresh copy, so a test can go on editing its own node and the card sees nothing
    // of it until the next Show.
    void Show(const pb::TaskInfo& node) { card.SetTask(std::make_shared<pb::TaskInfo>(node)); }

    WgtPalumoNodeCard card{nullptr};
};

struct StatusCase {
    int status;
    QString text;
    QString colour;
    bool running;
};

TEST_F(NodeCard, StatusTableWithColoursAndButtonsOnlyWhileRunning)
{
    const std::vector<StatusCase> cases = {
        {0, "创建中", "#f7ba1e", false},    {1, "创建中", "#f7ba1e", false}, {10, "创建中", "#f7ba1e", false},
        {11, "创建失败", "#f76565", false}, {20, "运行中", "#00b42a", true}, {30, "已完成", "#009284", false},
        {2, "未知", "#56595f", false},      {21, "未知", "#56595f", false},  {31, "未知", "#56595f", false},
    };
    // One card goes through all rows, so leaving a status is tested too: 20 switches the two
    // buttons on and 30 must switch them off again.
    for (const auto& c : cases) {
        Show(NodeAt("t1", 0, c.status));
        EXPECT_EQ(Text("labStatus"), c.text) << c.status;
        EXPECT_EQ(PillColour().name(), c.colour) << c.status;
        EXPECT_EQ(Button("btnLogin")->isEnabled(), c.running) << c.status;
        EXPECT_EQ(Button("btnCreateImage")->isEnabled(), c.running) << c.status;
        EXPECT_TRUE(Button("btnDelete")->isEnabled()) << c.status;
    }
}

// Titles, regions and configurations come from the service at any length:
// on the shown card a long one is cut with "…" and shows whole as tool tip,
// a short one stays whole without a tip.
TEST_F(NodeCard, LongServiceTextsAreCutWithTheWholeTextAsToolTip)
{
    const QString longTitle = QString("渲染农场节点").repeated(6);
    const QString longType = QString("GPU 3090 ×2 ").repeated(5);
    pb::TaskInfo node = NodeAt("t1", 0);
    node.set_title(longTitle.toStdString());
    node.set_nodetypetitle(longType.toStdString());
    card.show();
    // The width a text is cut to is known only once the card is laid out, so the window has to be
    // up before the long texts are set.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&card));
    Show(node);
    for (const auto& [name, whole] : {std::pair{"labTitle", longTitle}, std::pair{"labNodeType", longType}}) {
        auto* label = card.findChild<QLabel*>(name);
        EXPECT_TRUE(label->text().endsWith(QChar(0x2026))) << name << ": " << label->text().toStdString();
        // Measured against the contents rectangle, since that is the room the text itself has
        // inside the label's frame and margins.
        EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->contentsRect().width()) << name;
        EXPECT_EQ(label->toolTip(), whole) << name;
    }
    TestKit::ExpectTextsFit(&card, "node card with long names");

    // The same card now gets a short title, so a tool tip left over from the long one would be
    // noticed.
    node.set_title("渲染机");
    Show(node);
    EXPECT_EQ(Text("labTitle"), "渲染机");
    EXPECT_TRUE(card.findChild<QLabel*>("labTitle")->toolTip().isEmpty());
    TestKit::ExpectTextsFit(&card, "node card");
}

TEST_F(NodeCard, ShowsTheNodeWithAMaskedPassword)
{
    pb::TaskInfo node = NodeAt("t1", 0);
    node.set_title("渲染机");
    node.set_password("S3cr3t!x");
    // A start time of 0 must read as "-" and not as a date in 1970.
    node.set_starttime(0);
    node.set_consume(0);
    Show(node);
    EXPECT_EQ(Text("labTitle"), "渲染机");
    EXPECT_EQ(Text("labRegion"), "上海");
    EXPECT_EQ(Text("labNodeType"), "8核16G");
    EXPECT_EQ(Text("labIP"), "10.0.0.1");
    EXPECT_EQ(Text("labPassword"), "********");
    EXPECT_EQ(Text("labCreateTime"), "-");
    EXPECT_EQ(Text("labConsume"), "0.000");

    // Built in local time, so the expected text does not depend on the time zone of the machine as
    // long as the card formats in local time too.
    node.set_starttime(QDateTime(QDate(2026, 12, 1), QTime(23, 4, 5)).toSecsSinceEpoch());
    node.set_consume(12.5f);
    node.set_ossarea(pb::TENCENT_NANJING);
    Show(node);
    EXPECT_EQ(Text("labCreateTime"), "12-01 23:04:05");
    EXPECT_EQ(Text("labConsume"), "12.500");
    EXPECT_EQ(Text("labRegion"), "32") << "a region sign-in did not name";
}

TEST_F(NodeCard, AnEmptyNodeChangesNothing)
{
    Show(NodeAt("t1", 0, pb::TaskStatusFailed));
    const QColor pill = PillColour();
    // A null task must leave the failed node on show: its texts, its pill colour and its disabled
    // login button.
    card.SetTask(nullptr);
    EXPECT_EQ(Text("labStatus"), "创建失败");
    EXPECT_EQ(Text("labTitle"), "node t1");
    EXPECT_EQ(PillColour(), pill);
    EXPECT_FALSE(Button("btnLogin")->isEnabled());
}

TEST_F(NodeCard, CopyButtonsPutTheExactTextOnTheClipboard)
{
    pb::TaskInfo node = NodeAt("t1", 0, pb::TaskStatusRunning, "192.168.3.4");
    // The spaces at both ends and the non-ASCII character show that the copy is neither trimmed,
    // re-encoded nor taken from the masked label.
    node.set_password(" p@ss 字 ");
    Show(node);
    card.show();
    Button("btnCopyIP")->click();
    EXPECT_EQ(QApplication::clipboard()->text(), "192.168.3.4");
    ASSERT_NE(ToolTip::Current(), nullptr);
    EXPECT_EQ(ToolTip::Current()->Text(), "复制成功");
    Button("btnCopyPassword")->click();
    EXPECT_EQ(QApplication::clipboard()->text(), " p@ss 字 ");
}

TEST_F(NodeCard, AClickOnTheCardTogglesItsTick)
{
    Show(NodeAt("t1", 0));
    card.show();
    QSignalSpy changed(&card, &WgtPalumoNodeCard::SglCheckStateChanged);
    QWidget* empty = card.findChild<QWidget*>("wgtUseful2");
    // Five pixels in from the right and top edges of the inner widget: the click lands beside the
    // check box, not on it.
    QTest::mouseClick(empty, Qt::LeftButton, {}, QPoint(empty->width() - 5, 5));
    EXPECT_TRUE(card.IsChecked());
    QTest::mouseClick(empty, Qt::LeftButton, {}, QPoint(empty->width() - 5, 5));
    EXPECT_FALSE(card.IsChecked());
    card.findChild<QCheckBox*>("checkBox")->click();
    EXPECT_TRUE(card.IsChecked());
    // Two clicks on the card and one on the box make three changes, so each way of toggling
    // reports exactly once.
    EXPECT_EQ(changed.count(), 3);
}

TEST_F(NodeCard, DestroyAndSaveAsImageGoToTheSession)
{
    pb::TaskInfo node = NodeAt("t7", 0);
    node.set_ossarea(pb::ALIYUN_SHANGHAI);
    Show(node);
    // The answer has to be set before the click, because the question comes up while the click is
    // being handled.
    sink.AnswerQuestion(true);
    Button("btnDelete")->click();
    ASSERT_TRUE(fake.WaitForCalls("DeleteNode", 1, std::chrono::seconds(30)));
    EXPECT_EQ(fake.Calls("DeleteNode")[0].As<pb::DeleteNodeReq>().taskid(), "t7");

    // Without the image service the customer is asked to open it first.
    sink.AnswerQuestion(false);
    Button("btnCreateImage")->click();
    // The delete question is entry 0 and the one about the image service entry 1; the assert keeps
    // the index below in range.
    ASSERT_EQ(sink.Shown(MessageBoxSink::Kind::Question).size(), 2);
    EXPECT_EQ(sink.Shown(MessageBoxSink::Kind::Question)[1].button, "确认开通");
}

} // namespace
} // namespace PalumoTest
