// The image selector dialog, driven while it runs modally.
#include <gtest/gtest.h>

#include <QRadioButton>
#include <QToolButton>

#include "Image/WgtPalumoImageSelector.h"
#include "ModalDriver/ModalDriver.h"
#include "Support/TextFit.h"

namespace {

// Callers may pass an empty id, but the other seven fields get non-default values, so a field lost
// in copying shows up when the serialized strings are compared.
pb::ImageInfo Image(const std::string& id, const std::string& title)
{
    pb::ImageInfo image;
    image.set_imageid(id);
    image.set_title(title);
    image.set_useable(true);
    image.set_createtime(11);
    image.set_imagesize(256);
    image.set_price(1.5f);
    image.set_expiretime(22);
    image.set_ownername("owner");
    return image;
}

// Two entries have no id, so an empty current id matches both and the tests can tell which of them
// the dialog marks.
const QList<pb::ImageInfo> kImages = {Image("a", "甲"), Image("", "无编号一"), Image("b", "乙"), Image("", "无编号二")};

// What one run of the dialog showed and gave back; `result` is empty when the dialog ended without
// an image.
struct Outcome {
    QStringList checked; // texts of the radio buttons checked when shown
    std::optional<pb::ImageInfo> result;
};

// Runs the selector; `act` gets the dialog and ends it.
Outcome RunSelector(const std::string& current, const std::function<void(QWidget*)>& act)
{
    Outcome outcome;
    TestKit::ModalDriver driver;
    // Registered before Exec() because Exec() blocks until the dialog ends. The handler therefore
    // runs inside it, while the locals it captures by reference are still alive. The checked
    // buttons are read before `act` can change them.
    driver.OnShown("WgtPalumoImageSelector", [&](QWidget* dialog) {
        for (auto* button : dialog->findChildren<QRadioButton*>()) {
            if (button->isChecked())
                outcome.checked << button->text();
        }
        TestKit::ExpectTextsFit(dialog, "image selector");
        act(dialog);
    });
    WgtPalumoImageSelector selector(kImages, current);
    outcome.result = selector.Exec();
    EXPECT_EQ(driver.Handled(), 1);
    return outcome;
}

void Click(QWidget* dialog, const char* button)
{
    dialog->findChild<QToolButton*>(button)->click();
}

// Gives null when no button has that text, and the caller uses the result directly, so `text` has
// to be a title from kImages.
QRadioButton* Radio(QWidget* dialog, const QString& text)
{
    for (auto* button : dialog->findChildren<QRadioButton*>()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

TEST(ImageSelector, MarksTheCurrentImageAndReturnsACopyOfTheChoice)
{
    const Outcome outcome = RunSelector("b", [](QWidget* dialog) {
        EXPECT_EQ(dialog->findChildren<QRadioButton*>().size(), 4);
        Radio(dialog, "甲")->setChecked(true);
        Click(dialog, "btnOk");
    });
    // The mark belongs to the moment of showing: "乙" has id "b", although the handler went on to
    // pick "甲".
    EXPECT_EQ(outcome.checked, QStringList({"乙"}));
    ASSERT_TRUE(outcome.result.has_value());
    EXPECT_EQ(outcome.result->SerializeAsString(), kImages[0].SerializeAsString()) << "all eight fields";
}

// OK is clicked without touching a radio button, so the image returned is the one marked at the
// start.
TEST(ImageSelector, AnEmptyCurrentIdMarksTheLastImageWithoutId)
{
    const Outcome outcome = RunSelector("", [](QWidget* dialog) { Click(dialog, "btnOk"); });
    EXPECT_EQ(outcome.checked, QStringList({"无编号二"}));
    ASSERT_TRUE(outcome.result.has_value());
    EXPECT_EQ(outcome.result->title(), "无编号二");
}

TEST(ImageSelector, CancelCloseAndOkWithoutChoiceReturnNothing)
{
    struct Case {
        const char* name;
        std::string current;
        const char* button;
    };
    // Cancel and close start with "a" marked, which shows that an existing choice is dropped.
    // "none" is no image's id, so OK is clicked with nothing checked.
    for (const Case& c : {Case{"cancel", "a", "btnCancel"}, Case{"close", "a", "btnClose"},
                          Case{"ok without choice", "none", "btnOk"}}) {
        const Outcome outcome = RunSelector(c.current, [&](QWidget* dialog) { Click(dialog, c.button); });
        EXPECT_FALSE(outcome.result.has_value()) << c.name;
    }
}

} // namespace
