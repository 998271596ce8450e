/*
 * Shows a message or a question and turns the answer into a bool. The showError, showInfo and
 * showWarning calls differ only in the icon they hand to present, which either records the message
 * in the active sink or runs a dialog on the stack until it is closed; QuestionDialog::ask takes
 * the same two paths. In a message dialog the text must be set while the card's limits are known
 * but before it is shown, since showContent fixes the height of the scroll area from the text, the
 * card and the screen.
 */
#include "Widgets/message_dialog.h"

#include <QFontMetrics>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

#include <Utils/TextBreaks.h>

#include <Utils/MessageBoxSink.h>

#include "Common/sysutil.h"
#include "Logic/functions.h"
#include "Widgets/theme.h"
#include "ui_message_dialog.h"
#include "ui_question_dialog.h"

namespace {

// Labels the only button of a plain message and the rejecting button of a message with a choice;
// the sink records the same text.
const QString kNoted = QStringLiteral("我已知晓");

// The kind is read from the end of the icon's path, so the file names here must match those passed
// by showInfo and showWarning. Any other icon, the error one included, counts as an error.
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
    // A long text scrolls inside the card once the card would outgrow the
    // screen; the card keeps its width.
    scrollContent = new QScrollArea(ui->wgtContent);
    scrollContent->setObjectName(QStringLiteral("scrollContent"));
    scrollContent->setFrameShape(QFrame::NoFrame);
    scrollContent->setWidgetResizable(true);
    scrollContent->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll area takes the label's place in the layout first, while the label is still found
    // there; setWidget then moves the label inside and makes the scroll area its owner.
    ui->verticalLayout_2->replaceWidget(ui->labContent, scrollContent);
    scrollContent->setWidget(ui->labContent);
    // Without a fill of its own the viewport lets the card's background show through.
    scrollContent->viewport()->setAutoFillBackground(false);
    theme::applySkin(this, QStringLiteral("message_dialog"));
    // Only btnOk accepts. The close button and btnSub both reject, so a caller cannot tell one
    // from the other.
    connect(ui->btnClose, &QToolButton::clicked, this, &QDialog::reject);
    connect(ui->btnOk, &QToolButton::clicked, this, &QDialog::accept);
    connect(ui->btnSub, &QToolButton::clicked, this, &QDialog::reject);
}

MessageDialog::~MessageDialog() = default;

void MessageDialog::setMessage(const QString& title, const QString& text)
{
    ui->labTitle->setText(title);
    // The skin's font, before the text is measured in it.
    ui->labContent->ensurePolished();
    // The card's fixed width: it holds before the first layout too.
    const int width = QFontMetrics(ui->labContent->font()).horizontalAdvance(text);
    // The same room is used in showContent. With a card at most 400 wide it is 360: a text of 359
    // pixels is centred, one of 360 is aligned left and top.
    const int room = ui->wgtBack->maximumWidth() - 40;
    ui->labContent->setAlignment(width < room ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignTop);
    showContent(text);
}

void MessageDialog::showContent(const QString& text)
{
    const QFontMetrics metrics(ui->labContent->font());
    const int room = ui->wgtBack->maximumWidth() - 40;
    // Paths and e-mail addresses are words wider than the card: they wrap
    // anywhere instead of running past its edge.
    ui->labContent->setText(TextBreaks::BreakLongWords(text, metrics, room));
    // The height the wrapped text would take at full width, before the screen is considered.
    const int needs = ui->labContent->heightForWidth(room);
    // The dialog has not been shown yet, so the parent's screen tells where it will appear; its
    // own screen serves only when there is no parent.
    QScreen* shown = parentWidget() ? parentWidget()->screen() : screen();
    const int available = shown ? shown->availableGeometry().height() : needs;
    // Everything of the card but the text, which the screen must hold too.
    const int rest = ui->wgtTitle->minimumHeight() + ui->wgtIcon->minimumHeight() + ui->labTitle->maximumHeight() +
                     ui->verticalLayout_2->spacing() + ui->verticalLayout_2->contentsMargins().bottom() +
                     ui->wgtButton->minimumHeight();
    // With 900 needed, 800 available and 250 for the rest, the text gets 550 and scrolls; with 120
    // needed it gets 120 and no bar. A rest larger than the screen gives 0, not a negative height.
    const int height = qMax(0, qMin(needs, available - rest));
    const bool scrolls = height < needs;
    scrollContent->setVerticalScrollBarPolicy(scrolls ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    if (scrolls) {
        // The scroll bar's width comes off the text's.
        const int bar = scrollContent->verticalScrollBar()->sizeHint().width();
        // Words broken for the full room would run under the bar, so the original text is broken
        // again for the narrower one. The height is already set by the screen and needs no second
        // measurement.
        ui->labContent->setText(TextBreaks::BreakLongWords(text, metrics, room - bar));
    }
    scrollContent->setFixedHeight(height);
}

void MessageDialog::setIcon(const QString& resource)
{
    ui->labIcon->setPixmap(QPixmap(resource));
}

void MessageDialog::setButtonText(const QString& buttonText)
{
    // btnSub appears only beside a choice. With an empty text btnOk alone remains and takes over
    // its label, so a plain message is accepted by that button.
    ui->btnSub->setVisible(!buttonText.isEmpty());
    ui->btnSub->setText(kNoted);
    ui->btnOk->setText(buttonText.isEmpty() ? kNoted : buttonText);
}

bool MessageDialog::present(const QString& icon, const QString& title, const QString& text, const QString& buttonText)
{
    if (MessageBoxSink* sink = MessageBoxSink::Active()) {
        // One label is recorded: the choice if there is one, otherwise the label of the single
        // button.
        sink->Record({sinkKind(icon), title, text, buttonText.isEmpty() ? kNoted : buttonText});
        // A plain message does not take the preset answer, so it stays for the next question.
        return buttonText.isEmpty() ? true : sink->TakeQuestionAnswer();
    }
    MessageDialog dialog(Functions::rootWidget());
    dialog.setMessage(title, text);
    dialog.setIcon(icon);
    dialog.setButtonText(buttonText);
    // exec blocks until the dialog closes and returns 0 for a rejection, which makes the result
    // false.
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
    // Blocks until the message is closed, so the settings window does not open over it.
    showError(QStringLiteral("网页跳转失败"), QStringLiteral("请先设置默认浏览器，或联系客服协助处理。"));
    sysutil::openDefaultAppsSettings();
}

QuestionDialog::QuestionDialog(QWidget* parent)
    : Dialog(parent, false)
    , ui(std::make_unique<Ui::QuestionDialog>())
{
    ui->setupUi(this);
    theme::applySkin(this, QStringLiteral("question_dialog"));
    // Flags and attribute are set before the first show, as changing window flags hides a visible
    // window. Frameless and translucent together leave only the skinned card to be seen.
    setWindowFlags(windowFlags() | Qt::Tool | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    // scaled ignores the aspect ratio by default, so the icon becomes exactly 32 by 32.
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
        // The record has one text field, so tip and message are joined by a line break: tip "A"
        // and message "B" give "A", then "B" on the next line. Without a tip there is no leading
        // empty line.
        sink->Record({MessageBoxSink::Kind::Question, title, tip.isEmpty() ? message : tip + "\n" + message,
                      QStringLiteral("确定")});
        return sink->TakeQuestionAnswer();
    }
    QuestionDialog dialog(Functions::rootWidget());
    dialog.setQuestion(title, tip, message);
    return dialog.exec() != 0;
}
