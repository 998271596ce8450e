#include "Widgets/message_dialog.h"

#include <QFontMetrics>

#include <Utils/MessageBoxSink.h>

#include "Common/functions.h"
#include "Common/sysutil.h"
#include "Common/theme.h"
#include "ui_message_dialog.h"
#include "ui_question_dialog.h"

namespace {

const QString kNoted = QStringLiteral("我已知晓");

MessageBoxSink::Kind sinkKind(const QString& icon)
{
    if (icon.endsWith(QLatin1String("warning_tip.png")))
        return MessageBoxSink::Kind::Warning;
    if (icon.endsWith(QLatin1String("info_tip.png")))
        return MessageBoxSink::Kind::Info;
    return MessageBoxSink::Kind::Error;
}

} // namespace

MessageDialog::MessageDialog(QWidget* parent)
    : Dialog(parent, false)
    , ui(std::make_unique<Ui::MessageDialog>())
{
    ui->setupUi(this);
    theme::applySkin(this, QStringLiteral("message_dialog"));
    connect(ui->btnClose, &QToolButton::clicked, this, &QDialog::reject);
    connect(ui->btnOk, &QToolButton::clicked, this, &QDialog::accept);
    connect(ui->btnSub, &QToolButton::clicked, this, &QDialog::reject);
}

MessageDialog::~MessageDialog() = default;

void MessageDialog::setMessage(const QString& title, const QString& text)
{
    ui->labTitle->setText(title);
    // The card's fixed width: it holds before the first layout too.
    const int width = QFontMetrics(ui->labContent->font()).horizontalAdvance(text);
    ui->labContent->setAlignment(width < ui->wgtBack->maximumWidth() - 40 ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignTop);
    ui->labContent->setText(text);
}

void MessageDialog::setIcon(const QString& resource)
{
    ui->labIcon->setPixmap(QPixmap(resource));
}

void MessageDialog::setButtonText(const QString& buttonText)
{
    ui->btnSub->setVisible(!buttonText.isEmpty());
    ui->btnSub->setText(kNoted);
    ui->btnOk->setText(buttonText.isEmpty() ? kNoted : buttonText);
}

bool MessageDialog::present(const QString& icon, const QString& title, const QString& text, const QString& buttonText)
{
    if (MessageBoxSink* sink = MessageBoxSink::Active()) {
        sink->Record({sinkKind(icon), title, text, buttonText.isEmpty() ? kNoted : buttonText});
        return buttonText.isEmpty() ? true : sink->TakeQuestionAnswer();
    }
    MessageDialog dialog(Functions::rootWidget());
    dialog.setMessage(title, text);
    dialog.setIcon(icon);
    dialog.setButtonText(buttonText);
    return dialog.exec() != 0;
}

bool MessageDialog::showError(const QString& title, const QString& text, const QString& buttonText)
{
    return present(QStringLiteral(":/images/error_tip.png"), title, text, buttonText);
}

bool MessageDialog::showInfo(const QString& title, const QString& text, const QString& buttonText)
{
    return present(QStringLiteral(":/images/info_tip.png"), title, text, buttonText);
}

bool MessageDialog::showWarning(const QString& title, const QString& text, const QString& buttonText)
{
    return present(QStringLiteral(":/images/warning_tip.png"), title, text, buttonText);
}

void MessageDialog::showOpenUrlError()
{
    showError(QStringLiteral("网页跳转失败"), QStringLiteral("请先设置默认浏览器，或联系客服协助处理。"));
    sysutil::openDefaultAppsSettings();
}

QuestionDialog::QuestionDialog(QWidget* parent)
    : Dialog(parent, false)
    , ui(std::make_unique<Ui::QuestionDialog>())
{
    ui->setupUi(this);
    theme::applySkin(this, QStringLiteral("question_dialog"));
    setWindowFlags(windowFlags() | Qt::Tool | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    ui->labIcon->setPixmap(QPixmap(QStringLiteral(":/images/warning_tip.png")).scaled(32, 32));
    connect(ui->btnOk, &QToolButton::clicked, this, &QDialog::accept);
    connect(ui->btnCancel, &QToolButton::clicked, this, &QDialog::reject);
    connect(ui->btnClose, &QToolButton::clicked, this, &QDialog::reject);
}

QuestionDialog::~QuestionDialog() = default;

void QuestionDialog::setQuestion(const QString& title, const QString& tip, const QString& message)
{
    ui->labTitle->setText(title);
    ui->labTipTitle->setText(tip);
    ui->labTipTitle->setVisible(!tip.isEmpty());
    ui->labMsg->setText(message);
}

bool QuestionDialog::ask(const QString& title, const QString& tip, const QString& message)
{
    if (MessageBoxSink* sink = MessageBoxSink::Active()) {
        sink->Record({MessageBoxSink::Kind::Question, title, tip.isEmpty() ? message : tip + "\n" + message,
                      QStringLiteral("确定")});
        return sink->TakeQuestionAnswer();
    }
    QuestionDialog dialog(Functions::rootWidget());
    dialog.setQuestion(title, tip, message);
    return dialog.exec() != 0;
}
