// The node type and node count dialogs, on their own and as the choosers of
// the session's rerender and node-count operations against the fake.
#include <gtest/gtest.h>

#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>

#include <Utils/MessageBoxSink.h>

#include "ModalDriver/ModalDriver.h"
#include "SessionTestKit.h"
#include "TaskEditor/WgtNodeTypeSelector.h"
#include "TaskEditor/WgtUseNodeNumber.h"

namespace {

using namespace VendrelTest;

// Exercises two modal dialogs that return an optional value, where an empty result means there is
// nothing to apply. A test registers a handler for the window class, which reads or sets the
// widgets and clicks a button, and then calls the blocking Select method. The fixture tests hand
// the same dialogs to the session as callbacks and check which requests reach the fake.
constexpr int kCpu = pb::NODE_TYPE_CPU_G7A_C016_G064_D0256;
constexpr int kBig = pb::NODE_TYPE_CPU_G7A_C032_G128_D0256;

// Text and colour are stored as given, so a test can pass markup or an invalid colour to see what
// the dialog does with them.
pb::UsableNodeType Entry(int type, const char* title, const char* text, const char* colour)
{
    pb::UsableNodeType entry;
    entry.set_node_type(static_cast<pb::NodeType>(type));
    entry.set_title(title);
    entry.set_status_text(text);
    entry.set_status_color(colour);
    return entry;
}

// Passing 0 as `current` matches neither listed type, so the selector opens without a choice. The
// second entry carries markup and a malformed colour on purpose.
bs::FindRerenderTaskConfigResp RerenderConfig(int current)
{
    bs::FindRerenderTaskConfigResp config;
    config.mutable_basic()->set_ok(true);
    config.set_node_type(static_cast<pb::NodeType>(current));
    *config.add_node_type_list() = Entry(kCpu, "16 核", "充足", "#00ff00");
    *config.add_node_type_list() = Entry(kBig, "32 核", "<b>紧张</b>", "red; x");
    return config;
}

void Click(QWidget* window, const char* button)
{
    window->findChild<QToolButton*>(button)->click();
}

// kBig is the second entry, so getting it back from an untouched btnOk shows that the current type
// was preselected and not simply the first one.
TEST(NodeTypeSelector, PreselectsTheCurrentTypeAndShowsStatus)
{
    TestKit::ModalDriver driver;
    QStringList labels;
    driver.OnShown("WgtNodeTypeSelector", [&labels](QWidget* window) {
        // The status texts are found as the labels without an object name, so naming them in the
        // dialog would empty this list.
        for (QLabel* label : window->findChildren<QLabel*>())
            if (label->objectName().isEmpty())
                labels << label->text();
        Click(window, "btnOk");
    });
    WgtNodeTypeSelector selector(RerenderConfig(kBig));
    EXPECT_EQ(selector.SelectNodeType(), kBig);
    // The colour is used only when it names a colour; the text is escaped.
    EXPECT_EQ(labels, (QStringList{"<font color='#00ff00'>充足</font>", "&lt;b&gt;紧张&lt;/b&gt;"}));
}

// Cancel and close return nothing even with a type preselected, and so does OK while no type is
// checked. In the last row a title is checked first, and OK returns its type, kBig.
TEST(NodeTypeSelector, NothingOnCancelOrWithoutChoice)
{
    struct Case {
        int current;
        const char* button;
        std::optional<int> choice;
        const char* pick; // a title to check first, or null
    };
    const Case cases[] = {
        {kCpu, "btnCancel", std::nullopt, nullptr},
        {kCpu, "btnClose", std::nullopt, nullptr},
        {0, "btnOk", std::nullopt, nullptr},
        {0, "btnOk", kBig, "32 核"},
    };
    for (const auto& c : cases) {
        TestKit::ModalDriver driver;
        driver.OnShown("WgtNodeTypeSelector", [&c](QWidget* window) {
            for (QRadioButton* button : window->findChildren<QRadioButton*>())
                if (c.pick && button->text() == c.pick)
                    button->setChecked(true);
            Click(window, c.button);
        });
        // Uses the clone reply here, since the selector can be built from either reply type. Only
        // the node list is borrowed from the rerender helper.
        bs::FindTaskCloneConfigResp clone;
        clone.set_node_type(static_cast<pb::NodeType>(c.current));
        *clone.mutable_node_type_list() = RerenderConfig(0).node_type_list();
        WgtNodeTypeSelector selector(clone);
        EXPECT_EQ(selector.SelectNodeType(), c.choice) << c.button;
    }
}

// The box runs from the current count to the maximum, and a result comes back only if OK leaves a
// different number. From 3 of 10, setting 5 returns 5 and leaving it returns nothing. With 12 of
// 10 the range collapses to 10 to 10, so an untouched OK returns 10, which differs from 12.
TEST(UseNodeNumber, CountCases)
{
    struct Case {
        int current, max;
        int set; // -1: leave the box
        const char* button;
        std::optional<int> result;
        int lowest, highest;
    };
    const Case cases[] = {
        {3, 10, -1, "btnOk", std::nullopt, 3, 10},
        {3, 10, 5, "btnOk", 5, 3, 10},
        {3, 10, 5, "btnCancel", std::nullopt, 3, 10},
        {4, 4, -1, "btnOk", std::nullopt, 4, 4},
        {12, 10, -1, "btnOk", 10, 10, 10},
    };
    for (const auto& c : cases) {
        TestKit::ModalDriver driver;
        // No case expects -1, so these starting values make the checks fail if the handler never
        // ran.
        int lowest = -1, highest = -1;
        QString max;
        driver.OnShown("WgtUseNodeNumber", [&](QWidget* window) {
            auto* box = window->findChild<QSpinBox*>("spNumber");
            // The limits are read while the dialog is open, before the click that ends it.
            lowest = box->minimum();
            highest = box->maximum();
            max = window->findChild<QLabel*>("labMaxNumber")->text();
            if (c.set >= 0)
                box->setValue(c.set);
            Click(window, c.button);
        });
        WgtUseNodeNumber dialog;
        EXPECT_EQ(dialog.SelectNodeNumber(c.current, c.max), c.result) << c.current << "/" << c.max;
        EXPECT_EQ(lowest, c.lowest);
        EXPECT_EQ(highest, c.highest);
        EXPECT_EQ(max, QString::number(c.max));
    }
}

class NodeChoosers : public SessionTest {
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        // The session operations under test need a logged-in user.
        ASSERT_TRUE(Login().basic().ok());
    }
    MessageBoxSink sink;
};

// The config's current type is kCpu, so kBig in the request can only come from the choice made in
// the dialog.
TEST_F(NodeChoosers, RerenderSendsTheChosenType)
{
    fake.Set("FindRerenderTaskConfig", RerenderConfig(kCpu));
    // A question box raised on the way is answered with yes, so the operation goes on.
    sink.AnswerQuestion(true);
    TestKit::ModalDriver driver;
    driver.OnShown("WgtNodeTypeSelector", [](QWidget* window) {
        // Radio buttons sharing a parent exclude each other by default, so checking the "32 核"
        // button is what clears the preselected one.
        for (QRadioButton* button : window->findChildren<QRadioButton*>())
            button->setChecked(button->text() == "32 核");
        Click(window, "btnOk");
    });
    session->RerenderTask("m-1", {"s-1"},
                          [](const bs::FindRerenderTaskConfigResp* config) -> std::optional<pb::NodeType> {
                              WgtNodeTypeSelector selector(*config);
                              const auto type = selector.SelectNodeType();
                              // An empty choice is passed on as empty; only a real one is cast
                              // back to the protobuf enum.
                              return type ? std::optional(static_cast<pb::NodeType>(*type)) : std::nullopt;
                          });
    ASSERT_TRUE(WaitFor([this] { return fake.Calls("RerenderTask").size() == 1; }));
    const auto request = fake.Calls("RerenderTask")[0].As<bs::RerenderTaskReq>();
    EXPECT_EQ(request.master_id(), "m-1");
    EXPECT_EQ(request.node_type(), kBig);
}

// The service reports 3 in both passes. Confirming 3 must send nothing and confirming 6 must send
// one request, so a single call carrying 6 remains at the end.
TEST_F(NodeChoosers, NodeCountSendsOnlyANewNumber)
{
    bs::FindTaskUseNodeNumberResp numbers;
    numbers.mutable_basic()->set_ok(true);
    numbers.set_number(3);
    numbers.set_max_number(10);
    fake.Set("FindTaskUseNodeNumber", numbers);
    const auto chooser = [](int number, int maxNumber) {
        WgtUseNodeNumber dialog;
        return dialog.SelectNodeNumber(number, maxNumber);
    };
    for (int value : {3, 6}) {
        TestKit::ModalDriver driver;
        driver.OnShown("WgtUseNodeNumber", [value](QWidget* window) {
            window->findChild<QSpinBox*>("spNumber")->setValue(value);
            Click(window, "btnOk");
        });
        // The fake keeps its calls across both passes, so the wait compares with the count taken
        // just before this one.
        const auto asked = fake.Calls("FindTaskUseNodeNumber").size();
        session->AddTaskNodeNumber("t-1", chooser);
        ASSERT_TRUE(
            WaitFor([&] { return fake.Calls("FindTaskUseNodeNumber").size() == asked + 1 && driver.Handled() == 1; }));
        // The reply's handler, and the call it may make, end before the last wait box goes.
        ASSERT_TRUE(WaitBoxesGone());
    }
    const auto sets = fake.Calls("SetTaskUseNodeNumber");
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].As<bs::SetTaskUseNodeNumberReq>().number(), 6);
    EXPECT_EQ(sets[0].As<bs::SetTaskUseNodeNumberReq>().task_id(), "t-1");
}

} // namespace
