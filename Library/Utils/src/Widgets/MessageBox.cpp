#include "Utils/MessageBox.h"

#include <glog/logging.h>

#include <QCloseEvent>
#include <QEvent>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "Utils/MessageBoxSink.h"
#include "Utils/RotateAnimation.h"

#include "TitledFrame.h"

MessageBox::MessageBox(QWidget* parent, bool wait) : Dialog(parent, false), waitBox(wait)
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
    auto* contentColumn = new QVBoxLayout(wgtContent);
    contentColumn->setContentsMargins(20, 15, 20, 10);
    labText = new QLabel(wgtContent);
    labText->setObjectName("labText");
    labText->setWordWrap(true);
    // Messages carry names of files, tasks and nodes that users and services
    // give: "a<b>.txt" is a name, not markup.
    labText->setTextFormat(Qt::PlainText);
    labText->setMinimumWidth(300);
    labText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    leInput = new QLineEdit(wgtContent);
    leInput->setObjectName("leInput");
    leInput->setMinimumHeight(28);
    leInput->hide();
    contentColumn->addWidget(labText);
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
    labText->setText(text);
    labText->setVisible(!text.isEmpty());
    btnOk->setText(okText.isEmpty() ? QStringLiteral("确定") : okText);
    btnCancel->setVisible(withCancel);
    adjustSize();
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

bool MessageBox::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        CoverParent();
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
