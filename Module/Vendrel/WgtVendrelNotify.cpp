/*
 * Shows a notice that slides in from the right edge of the screen's free area and rests at its
 * bottom right. Show checks the stored switch, places the pop-up at its start and runs the
 * animation, whose values from 0 to 100 pass through SetAnimationValue to PositionAt. The pop-up
 * can be dragged with the mouse and deletes itself when closed.
 */
#include "WgtVendrelNotify.h"

#include "ui_WgtVendrelNotify.h"

#include <QApplication>
#include <QDateTime>
#include <QDesktopWidget>
#include <QMouseEvent>
#include <QPropertyAnimation>

#include <Utils/Settings.h>
#include <Utils/Shadow.h>

#include "Common/VendrelTiming.h"
#include "Controller/Controller.h"

namespace {

const char kNotifyKey[] = "Notify";

QRect Available(const QWidget* widget)
{
    return QApplication::desktop()->availableGeometry(widget);
}

} // namespace

void WgtVendrelNotify::Show(const QString& title, const QString& text)
{
    // Only a stored "false" silences the notices; any other value lets them through.
    if (Settings::Instance()->Get(Controller::ModuleKey(), kNotifyKey) == QLatin1String("false"))
        return;
    auto* notify = new WgtVendrelNotify(title, text);
    notify->setAttribute(Qt::WA_DeleteOnClose);
    // Value 0 puts the left edge at the right border, so the pop-up does not flash at another
    // place before the slide.
    notify->move(PositionAt(Available(notify), notify->size(), 0));
    notify->show();
    notify->animation->start();
}

WgtVendrelNotify::WgtVendrelNotify(const QString& title, const QString& text)
    : QDialog(Controller::Instance()->GetWidget())
    , ui(new Ui::WgtVendrelNotify)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint | Qt::Tool | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_TranslucentBackground);
    Shadow::Add(ui->wgtBackground, QPointF(0, 0), 6);

    connect(ui->btnOk, &QToolButton::clicked, this, &QDialog::accept);
    connect(ui->btnClose, &QToolButton::clicked, this, &QDialog::reject);
    setWindowTitle(title);
    ui->labTitle->setText(title + QDateTime::currentDateTime().toString(QStringLiteral("   [yyyy-MM-dd hh:mm:ss]")));
    ui->labContent->setText(text);
    // The counts of several finished tasks run longer than the first height:
    // the pop-up grows to show all of them, up to the screen's height.
    if (layout()->hasHeightForWidth())
        resize(width(), qBound(height(), layout()->totalHeightForWidth(width()), Available(this).height()));

    animation = new QPropertyAnimation(this, "animationValue", this);
    animation->setDuration(static_cast<int>(VendrelTiming::Get().notifySlide.count()));
    animation->setStartValue(0);
    animation->setEndValue(100);
    animation->setLoopCount(1);
    connect(ui->btnCancel, &QToolButton::clicked, this, &WgtVendrelNotify::AskNotAgain);
}

WgtVendrelNotify::~WgtVendrelNotify()
{
    delete ui;
}

void WgtVendrelNotify::AskNotAgain()
{
    if (!Controller::Instance()->ShowQuestion(QStringLiteral("操作确认"), QStringLiteral("确定不再显示此类通知吗？"),
                                              QStringLiteral("确定")))
        return;
    // Show reads this key before making a pop-up, so later notices stop; of those already open,
    // only this one closes.
    Settings::Instance()->Set(Controller::ModuleKey(), kNotifyKey, QStringLiteral("false"));
    reject();
}

int WgtVendrelNotify::AnimationValue() const
{
    return animationValue;
}

void WgtVendrelNotify::SetAnimationValue(int value)
{
    animationValue = value;
    move(PositionAt(Available(this), size(), value));
}

QPoint WgtVendrelNotify::PositionAt(const QRect& available, const QSize& size, int value)
{
    // With an area 1920 wide and a pop-up 300 wide, value 0 gives x 1920, 50 gives 1770 and 100
    // gives 1620, fully in view.
    const float x = available.width() - size.width() / 100.0f * value;
    return {static_cast<int>(x), available.height() - size.height()};
}

bool WgtVendrelNotify::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        // The grip point inside the window: pressed at (20, 10), with the cursor now at (520,
        // 310), the window moves to (500, 300).
        pressed = static_cast<QMouseEvent*>(event)->pos();
        break;
    case QEvent::MouseButtonRelease:
        pressed.reset();
        break;
    case QEvent::MouseMove:
        if (!isMaximized() && pressed)
            move(static_cast<QMouseEvent*>(event)->globalPos() - *pressed);
        break;
    default:
        break;
    }
    return QWidget::event(event);
}
