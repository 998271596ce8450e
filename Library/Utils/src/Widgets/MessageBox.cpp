#include "Utils/MessageBox.h"

#include <glog/logging.h>

#include <QCloseEvent>
#include <QEvent>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "Utils/MessageBoxSink.h"
#include "Utils/RotateAnimation.h"
#include "Utils/TextBreaks.h"

#include "TitledFrame.h"

namespace {

// The text's width: the box keeps it whatever the text.
constexpr int kTextWidth = 360;

} // namespace

// The text's area: as high as the text wraps in the label's current font, up
// to `limit`, past which it scrolls.
class MessageTextArea : public QScrollArea {
public:
    using QScrollArea::QScrollArea;

    int limit = QWIDGETSIZE_MAX;

    QSize sizeHint() const override
    {
        const int frame = 2 * frameWidth();
        const QWidget* text = widget();
        if (!text || text->isHidden())
            return {kTextWidth, frame};
        const int bar =
            verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn ? verticalScrollBar()->sizeHint().width() : 0;
        return {kTextWidth, frame + qMin(text->heightForWidth(kTextWidth - frame - bar), limit)};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    bool event(QEvent* event) override
    {
        // A text set on the label changes the height it needs: the box's
        // layout asks again.
        if (event->type() == QEvent::LayoutRequest)
            updateGeometry();
        return QScrollArea::event(event);
    }
};

MessageBox::MessageBox(QWidget* parent, bool wait)
    : Dialog(parent, false)
    , waitBox(wait)
{
    setObjectName("MessageBox");
    BuildForm();
    if (waitBox) {
        // The wait box blocks the window it stands over, not the whole process.
        setModal(false);
        setWindowModality(Qt::WindowModal);
        if (parent)
            parent->installEventFilter(this);
    }
}

MessageBox::~MessageBox() = default;

void MessageBox::BuildForm()
{
    const auto frame = TitledFrame::Build(this);
    wgtBackground = frame.wgtBackground;
    wgtTitle = frame.wgtTitle;
    labTitle = frame.labTitle;
    btnClose = TitledFrame::AddCloseButton(frame);
    auto* column = frame.column;

    wgtContent = new QWidget(wgtBackground);
    wgtContent->setObjectName("wgtContent");
    wgtContent->setAttribute(Qt::WA_StyledBackground);
    contentColumn = new QVBoxLayout(wgtContent);
    contentColumn->setContentsMargins(20, 15, 20, 10);
    labText = new QLabel(wgtContent);
    labText->setObjectName("labText");
    labText->setWordWrap(true);
    // Messages carry names of files, tasks and nodes that users and services
    // give: "a<b>.txt" is a name, not markup.
    labText->setTextFormat(Qt::PlainText);
    labText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    labText->installEventFilter(this);
    scrollText = new MessageTextArea(wgtContent);
    scrollText->setObjectName("scrollText");
    scrollText->setFrameShape(QFrame::NoFrame);
    scrollText->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollText->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    scrollText->setWidgetResizable(true);
    scrollText->setWidget(labText);
    // The box's background shows through, as behind a bare label.
    scrollText->viewport()->setAutoFillBackground(false);
    labText->setAutoFillBackground(false);
    leInput = new QLineEdit(wgtContent);
    leInput->setObjectName("leInput");
    leInput->setMinimumHeight(28);
    leInput->hide();
    contentColumn->addWidget(scrollText);
    contentColumn->addWidget(leInput);
    column->addWidget(wgtContent);

    wgtBottom = new QWidget(wgtBackground);
    wgtBottom->setObjectName("wgtBottom");
    wgtBottom->setFixedHeight(50);
    auto* bottomRow = new QHBoxLayout(wgtBottom);
    bottomRow->setContentsMargins(20, 0, 20, 10);
    bottomRow->setSpacing(10);
    btnCancel = new QToolButton(wgtBottom);
    btnCancel->setObjectName("btnCancel");
    btnCancel->setText(QStringLiteral("取消"));
    btnCancel->setMinimumSize(80, 30);
    btnOk = new QToolButton(wgtBottom);
    btnOk->setObjectName("btnOk");
    btnOk->setText(QStringLiteral("确定"));
    btnOk->setMinimumSize(80, 30);
    bottomRow->addStretch();
    bottomRow->addWidget(btnCancel);
    bottomRow->addWidget(btnOk);
    column->addWidget(wgtBottom);

    wgtWait = new QWidget(wgtBackground);
    wgtWait->setObjectName("wgtWait");
    auto* waitColumn = new QVBoxLayout(wgtWait);
    waitColumn->setContentsMargins(20, 20, 20, 20);
    wgtRotate = new RotateAnimation(wgtWait);
    wgtRotate->setObjectName("wgtRotate");
    wgtRotate->setFixedSize(60, 60);
    auto* labWait = new QLabel(QStringLiteral("请稍候..."), wgtWait);
    labWait->setObjectName("labWait");
    labWait->setAlignment(Qt::AlignCenter);
    waitColumn->addWidget(wgtRotate, 0, Qt::AlignHCenter);
    waitColumn->addWidget(labWait);
    wgtWait->hide();
    column->addWidget(wgtWait);

    connect(btnOk, &QToolButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QToolButton::clicked, this, &QDialog::reject);
    connect(btnClose, &QToolButton::clicked, this, &QDialog::reject);
    connect(leInput, &QLineEdit::returnPressed, this, &QDialog::accept);
}

void MessageBox::SetTexts(const QString& title, const QString& text, const QString& okText, bool withCancel)
{
    labTitle->setText(title);
    setWindowTitle(title);
    shownText = text;
    scrollText->setVisible(!text.isEmpty());
    labText->ensurePolished();
    FitText();
    btnOk->setText(okText.isEmpty() ? QStringLiteral("确定") : okText);
    btnCancel->setVisible(withCancel);
    adjustSize();
}

void MessageBox::FitText()
{
    if (shownText.isEmpty())
        return;
    const QFontMetrics metrics(labText->font());
    const int frame = 2 * scrollText->frameWidth();
    // Paths and e-mail addresses are words wider than the box: they wrap
    // anywhere instead of running past its edge.
    int width = kTextWidth - frame;
    labText->setText(TextBreaks::BreakLongWords(shownText, metrics, width));
    const int room = TextRoom();
    const bool scrolls = labText->heightForWidth(width) > room;
    scrollText->setVerticalScrollBarPolicy(scrolls ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    if (scrolls) {
        // The bar's width comes off the text's.
        width -= scrollText->verticalScrollBar()->sizeHint().width();
        labText->setText(TextBreaks::BreakLongWords(shownText, metrics, width));
    }
    scrollText->limit = room;
    scrollText->updateGeometry();
}

int MessageBox::TextRoom() const
{
    const QScreen* shown = parentWidget() ? parentWidget()->screen() : screen();
    if (!shown)
        return QWIDGETSIZE_MAX;
    // The title bar, the margins, the input and the buttons stay in sight.
    const QMargins margins = contentColumn->contentsMargins();
    int rest = wgtTitle->minimumHeight() + margins.top() + margins.bottom() + wgtBottom->minimumHeight();
    if (!leInput->isHidden())
        rest += contentColumn->spacing() + leInput->sizeHint().height();
    return qMax(0, shown->availableGeometry().height() - rest);
}

void MessageBox::ShowInput(const QString& prompt)
{
    leInput->setPlaceholderText(prompt);
    leInput->show();
    leInput->setFocus();
    adjustSize();
}

void MessageBox::HideMessageBox()
{
    wgtTitle->hide();
    wgtContent->hide();
    wgtBottom->hide();
    wgtWait->show();
    wgtRotate->SetText(QString());
    adjustSize();
    CoverParent();
}

void MessageBox::CoverParent()
{
    QWidget* anchor = parentWidget();
    if (!anchor)
        return;
    const QPoint centre = anchor->mapToGlobal(anchor->rect().center());
    move(centre - QPoint(width() / 2, height() / 2));
}

void MessageBox::showEvent(QShowEvent* event)
{
    // A sheet may have reached the box after its text was set; the base
    // centres the box in the size it has now.
    if (isWindow() && !shownText.isEmpty()) {
        FitText();
        adjustSize();
    }
    Dialog::showEvent(event);
}

bool MessageBox::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        CoverParent();
    if (watched == labText && (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange))
        FitText();
    return Dialog::eventFilter(watched, event);
}

void MessageBox::ShowError(QWidget* parent, const QString& title, const QString& text)
{
    if (auto* sink = MessageBoxSink::Active()) {
        sink->Record({MessageBoxSink::Kind::Error, title, text, {}});
        return;
    }
    MessageBox box(parent, false);
    box.SetTexts(title, text, QStringLiteral("确定"), false);
    box.exec();
}

bool MessageBox::ShowQuestion(QWidget* parent, const QString& title, const QString& text, const QString& button)
{
    if (auto* sink = MessageBoxSink::Active()) {
        sink->Record({MessageBoxSink::Kind::Question, title, text, button});
        return sink->TakeQuestionAnswer();
    }
    MessageBox box(parent, false);
    box.SetTexts(title, text, button, true);
    return box.exec() == QDialog::Accepted;
}

std::optional<QString> MessageBox::GetInputData(QWidget* parent, const QString& title, const QString& prompt,
                                                const QString& button)
{
    if (auto* sink = MessageBoxSink::Active()) {
        sink->Record({MessageBoxSink::Kind::Input, title, prompt, button});
        return sink->TakeInputAnswer();
    }
    MessageBox box(parent, false);
    box.SetTexts(title, QString(), button, true);
    box.ShowInput(prompt);
    if (box.exec() != QDialog::Accepted)
        return std::nullopt;
    return box.leInput->text();
}

void MessageBox::ShowWait(QWidget* parent, const std::function<void()>& work)
{
    NoteWaitShown(parent);
    MessageBox box(parent, true);
    box.HideMessageBox();
    box.show();

    QEventLoop loop;
    QFutureWatcher<void> watcher;
    QObject::connect(&watcher, &QFutureWatcher<void>::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(QtConcurrent::run(QThreadPool::globalInstance(), [work]() {
        try {
            work();
        } catch (const std::exception& e) {
            LogWorkFailure(e.what());
        } catch (...) {
            LogWorkFailure("unknown exception");
        }
    }));
    if (!watcher.isFinished())
        loop.exec();
    watcher.waitForFinished();
}

void MessageBox::LogWorkFailure(const char* what)
{
    LOG(ERROR) << "后台任务抛出异常: " << what;
}

QString MessageBox::WorkFailure(const char* what)
{
    LogWorkFailure(what);
    return QStringLiteral("操作失败: ") + QString::fromUtf8(what);
}

void MessageBox::reject()
{
    // The wait box goes when its work has ended (its owner deletes it), not
    // on Escape: the module must stay blocked while the work runs.
    if (waitBox)
        return;
    Dialog::reject();
}

void MessageBox::closeEvent(QCloseEvent* event)
{
    if (waitBox) {
        event->ignore();
        return;
    }
    Dialog::closeEvent(event);
}

void MessageBox::keyPressEvent(QKeyEvent* event)
{
    // The buttons are tool buttons, which QDialog never makes default: Enter
    // would do nothing. It presses the confirming button, as in the input
    // box; the wait box has no buttons and ignores it.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (!waitBox && enter && mods == Qt::NoModifier) {
        event->accept();
        btnOk->click();
        return;
    }
    Dialog::keyPressEvent(event);
}

void MessageBox::NoteWaitShown(QWidget*)
{
    if (auto* sink = MessageBoxSink::Active())
        sink->Record({MessageBoxSink::Kind::Wait, {}, {}, {}});
}
