#include "Widgets/message_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include <Utils/MessageBoxSink.h>

#include "Common/functions.h"

MessageDialog::MessageDialog(QWidget* parent, const QString& icon, const QString& title, const QString& text,
                             const QString& message, const QString& okText, const QString& cancelText)
    : Dialog(parent, false)
{
    setObjectName(QStringLiteral("MessageDialog"));
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);
    auto* head = new QHBoxLayout();
    auto* labIcon = new QLabel(this);
    labIcon->setObjectName(QStringLiteral("labIcon"));
    labIcon->setPixmap(QPixmap(icon).scaled(20, 20, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    auto* labTitle = new QLabel(title, this);
    labTitle->setObjectName(QStringLiteral("labTitle"));
    head->addWidget(labIcon);
    head->addWidget(labTitle, 1);
    layout->addLayout(head);
    auto* labText = new QLabel(text, this);
    labText->setObjectName(QStringLiteral("labText"));
    labText->setWordWrap(true);
    labText->setVisible(!text.isEmpty());
    layout->addWidget(labText);
    auto* labMessage = new QLabel(message, this);
    labMessage->setObjectName(QStringLiteral("labMessage"));
    labMessage->setWordWrap(true);
    layout->addWidget(labMessage);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    if (!cancelText.isEmpty()) {
        auto* btnCancel = new QToolButton(this);
        btnCancel->setObjectName(QStringLiteral("btnCancel"));
        btnCancel->setText(cancelText);
        connect(btnCancel, &QToolButton::clicked, this, &QDialog::reject);
        buttons->addWidget(btnCancel);
    }
    auto* btnOk = new QToolButton(this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setText(okText);
    connect(btnOk, &QToolButton::clicked, this, &QDialog::accept);
    buttons->addWidget(btnOk);
    layout->addLayout(buttons);
    setMinimumWidth(360);
}

bool MessageDialog::present(bool warning, const QString& title, const QString& text, const QString& buttonText)
{
    const QString okText = buttonText.isEmpty() ? QStringLiteral("我已知晓") : buttonText;
    if (MessageBoxSink* sink = MessageBoxSink::Active()) {
        sink->Record({warning ? MessageBoxSink::Kind::Warning : MessageBoxSink::Kind::Error, title, text, okText});
        return true;
    }
    const QString icon = warning ? QStringLiteral(":/images/warning_tip.png") : QStringLiteral(":/images/error_tip.png");
    MessageDialog dialog(Functions::rootWidget(), icon, title, QString(), text, okText, QString());
    return dialog.exec() == QDialog::Accepted;
}

bool MessageDialog::showWarning(const QString& title, const QString& text, const QString& buttonText)
{
    return present(true, title, text, buttonText);
}

bool MessageDialog::showError(const QString& title, const QString& text, const QString& buttonText)
{
    return present(false, title, text, buttonText);
}

void MessageDialog::showOpenUrlError()
{
    // The desktop here has no default-programs settings page to open after it.
    showError(QStringLiteral("网页跳转失败"), QStringLiteral("请先设置默认浏览器，或联系客服协助处理。"));
}

bool QuestionDialog::ask(const QString& title, const QString& text, const QString& message)
{
    if (MessageBoxSink* sink = MessageBoxSink::Active()) {
        sink->Record({MessageBoxSink::Kind::Question, title, text.isEmpty() ? message : text + "\n" + message,
                      QStringLiteral("确定")});
        return sink->TakeQuestionAnswer();
    }
    MessageDialog dialog(Functions::rootWidget(), QStringLiteral(":/images/info_tip.png"), title, text, message,
                         QStringLiteral("确定"), QStringLiteral("取消"));
    return dialog.exec() == QDialog::Accepted;
}
