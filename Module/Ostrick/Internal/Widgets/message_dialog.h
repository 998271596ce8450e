#pragma once
// The module's modal message and question dialogs over the module root
// widget, drawn in the module's skin. While a MessageBoxSink is installed
// (tests) they show nothing: messages are recorded (Kind::Error, Info,
// Warning) and a one-button message is accepted, a two-button message and a
// question (Kind::Question) take the sink's preset answer.
#include <memory>

#include <QString>

#include <Utils/Dialog.h>

class QScrollArea;

namespace Ui {
class MessageDialog;
class QuestionDialog;
} // namespace Ui

class MessageDialog : public Dialog {
    Q_OBJECT

public:
    // An empty button text gives the single button "我已知晓"; any other
    // adds it as the choice right of "我已知晓". True when accepted (the
    // choice, or the single button); the close button gives false.
    static bool showError(const QString& title, const QString& text, const QString& buttonText = {});
    static bool showInfo(const QString& title, const QString& text, const QString& buttonText = {});
    static bool showWarning(const QString& title, const QString& text, const QString& buttonText = {});
    // "网页跳转失败"; however it closes, the default-apps settings open after.
    static void showOpenUrlError();

    explicit MessageDialog(QWidget* parent);
    ~MessageDialog() override;

    // A text narrower than the card less 40 pixels is centred, a wider one
    // aligned left and top; it wraps inside the card's fixed width, words
    // too wide included, and scrolls once the card would outgrow the screen.
    void setMessage(const QString& title, const QString& text);
    void setIcon(const QString& resource);
    void setButtonText(const QString& buttonText);

private:
    static bool present(const QString& icon, const QString& title, const QString& text, const QString& buttonText);
    void showContent(const QString& text);

    std::unique_ptr<Ui::MessageDialog> ui;
    QScrollArea* scrollContent = nullptr;
};

class QuestionDialog : public Dialog {
    Q_OBJECT

public:
    // "取消" and "确定"; true when accepted. An empty tip hides its line.
    static bool ask(const QString& title, const QString& tip, const QString& message);

    explicit QuestionDialog(QWidget* parent);
    ~QuestionDialog() override;

    void setQuestion(const QString& title, const QString& tip, const QString& message);

private:
    std::unique_ptr<Ui::QuestionDialog> ui;
};
