#pragma once
// The module's modal message and question dialogs over the module root
// widget. While a MessageBoxSink is installed (tests) they show nothing:
// messages are recorded (Kind::Warning, Kind::Error) and accepted, questions
// (Kind::Question) take the sink's preset answer.
#include <QString>

#include <Utils/Dialog.h>

class QLabel;
class QToolButton;

class MessageDialog : public Dialog {
    Q_OBJECT

public:
    // Icon ":/images/warning_tip.png"; an empty button text gives "我已知晓".
    // True when accepted. GUI thread only.
    static bool showWarning(const QString& title, const QString& text, const QString& buttonText = {});
    // The same with the icon ":/images/error_tip.png".
    static bool showError(const QString& title, const QString& text, const QString& buttonText = {});
    // "网页跳转失败": the default browser could not be started.
    static void showOpenUrlError();

    // `title`, a first line (hidden when empty), a second line, a confirming
    // button and, with `cancelText`, a cancelling one.
    MessageDialog(QWidget* parent, const QString& icon, const QString& title, const QString& text,
                  const QString& message, const QString& okText, const QString& cancelText);

private:
    static bool present(bool warning, const QString& title, const QString& text, const QString& buttonText);
};

class QuestionDialog {
public:
    // "取消" and "确定"; true when accepted.
    static bool ask(const QString& title, const QString& text, const QString& message);
};
