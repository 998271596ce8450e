/*
 * Shows one node in a card's widgets and turns its buttons into actions on that node. SetTask
 * keeps the shared record and fills the labels from it; the button handlers read the same record
 * later, so they act on the node shown last. The status pill and the hover light are painted from
 * an event filter on two child widgets, using the colour SetTask stored and the flag that the
 * enter and leave events flip. A tick is announced by SglCheckStateChanged, whether a click or
 * code changed it.
 */
#include "Node/WgtPalumoNodeCard.h"

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QLabel>
#include <QPainter>

#include <Utils/ToolTip.h>

#include "CardLook.h"
#include "Node/RemoteDesktopLaunch.h"
#include "ServiceText.h"
#include "Session/Session.h"
#include "ui_WgtPalumoNodeCard.h"

namespace {

struct Status {
    const char* color;
    const char* text;
};

// The three states before a node runs share one label, and a value outside the listed ones gets
// the grey default. The texts are UTF-8 literals, so SetTask decodes them with fromUtf8.
Status StatusStyle(int status)
{
    switch (status) {
    case pb::TaskStatusIdle:
    case pb::TaskStatusInit:
    case pb::TaskStatusCreating:
        return {"#F7BA1E", "创建中"};
    case pb::TaskStatusFailed:
        return {"#F76565", "创建失败"};
    case pb::TaskStatusRunning:
        return {"#00B42A", "运行中"};
    case pb::TaskStatusFinished:
        return {"#009284", "已完成"};
    default:
        return {"#56595F", "未知"};
    }
}

// The position value of a tip below its anchor.
constexpr int kTipBelow = 2;

} // namespace

WgtPalumoNodeCard::WgtPalumoNodeCard(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::WgtPalumoNodeCard)
{
    ui->setupUi(this);
    // Names the customer or the service gave: shown as they are, never as markup.
    for (QLabel* label : std::initializer_list<QLabel*>{ui->labTitle, ui->labNodeType, ui->labIP, ui->labRegion})
        label->setTextFormat(Qt::PlainText);
    CardLook::AddShadow(ui->wgtBackground);
    // Both filters are needed for eventFilter to see the paint events of these children.
    ui->wgtBackground->installEventFilter(this);
    ui->labStatus->installEventFilter(this);
    connect(ui->btnLogin, &QToolButton::clicked, this, &WgtPalumoNodeCard::SlotBtnLogin);
    connect(ui->btnDelete, &QToolButton::clicked, this, &WgtPalumoNodeCard::SlotBtnDelete);
    connect(ui->btnCreateImage, &QToolButton::clicked, this, &WgtPalumoNodeCard::SlotBtnCreateImage);
    // The lambda reads the task at click time, not now, because the list refills the card with
    // other nodes.
    connect(ui->btnCopyPassword, &QToolButton::clicked, this,
            [this]() { Copy(ui->btnCopyPassword, task ? task->password() : std::string()); });
    connect(ui->btnCopyIP, &QToolButton::clicked, this,
            [this]() { Copy(ui->btnCopyIP, task ? task->publicip() : std::string()); });
    // Also fires when SetChecked changes the state; the list page tells its own changes apart with
    // its refilling flag.
    connect(ui->checkBox, &QCheckBox::stateChanged, this, [this]() { emit SglCheckStateChanged(); });
}

WgtPalumoNodeCard::~WgtPalumoNodeCard()
{
    delete ui;
}

void WgtPalumoNodeCard::SetTask(std::shared_ptr<pb::TaskInfo> node)
{
    if (!node)
        return;
    task = std::move(node);
    ui->labRegion->SetFullText(Session::Instance()->GetRegionTitle(task->ossarea()));
    ui->labTitle->SetFullText(ServiceText(task->title()));
    ui->labNodeType->SetFullText(ServiceText(task->nodetypetitle()));
    ui->labIP->setText(ServiceText(task->publicip()));
    // Only the length of the password is ever shown.
    ui->labPassword->setText(QString(ServiceText(task->password()).size(), QChar('*')));
    ui->labCreateTime->setText(StampText(task->starttime()));
    // Fixed notation with three decimals: 1.5 is shown as "1.500".
    ui->labConsume->setText(QString::number(task->consume(), 'f', 3));
    // Login and image creation need a running node; deletion stays available in every state.
    const bool running = task->status() == pb::TaskStatusRunning;
    ui->btnLogin->setEnabled(running);
    ui->btnCreateImage->setEnabled(running);
    const Status style = StatusStyle(task->status());
    statusColor = QString::fromLatin1(style.color);
    statusText = QString::fromUtf8(style.text);
    ui->labStatus->setText(statusText);
}

// The tick is left alone here; the list page resets it separately through SetChecked(false).
void WgtPalumoNodeCard::Clear()
{
    task.reset();
    for (WgtElidedLabel* label : {ui->labRegion, ui->labTitle, ui->labNodeType})
        label->SetFullText({});
    for (QLabel* label : {ui->labIP, ui->labPassword, ui->labCreateTime, ui->labConsume, ui->labStatus})
        label->clear();
    ui->btnLogin->setEnabled(false);
    ui->btnCreateImage->setEnabled(false);
    // An empty colour stops eventFilter from painting a pill behind the emptied label.
    statusColor.clear();
    statusText.clear();
}

bool WgtPalumoNodeCard::IsChecked() const
{
    return ui->checkBox->isChecked();
}

void WgtPalumoNodeCard::SetChecked(bool checked)
{
    ui->checkBox->setChecked(checked);
}

void WgtPalumoNodeCard::SlotBtnLogin()
{
    if (task)
        RemoteDesktopLaunch::Open(*task);
}

void WgtPalumoNodeCard::SlotBtnDelete()
{
    // DestroyNode takes the id by value, so a refill of this card while its question is open does
    // not change which node is meant.
    if (task)
        Session::Instance()->DestroyNode(task->taskid());
}

void WgtPalumoNodeCard::SlotBtnCreateImage()
{
    if (task)
        Session::Instance()->CreateImage(task->taskid(), task->ossarea());
}

void WgtPalumoNodeCard::Copy(QWidget* button, const std::string& text)
{
    QApplication::clipboard()->setText(ServiceText(text));
    ToolTip::Show(button, QStringLiteral("复制成功"), kTipBelow);
}

// The filter runs before the watched widget handles its paint event, so the pill lies beneath the
// label's text. The base call returns false, which lets the widget go on to paint itself;
// returning true would suppress the text.
bool WgtPalumoNodeCard::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Paint) {
        if (watched == ui->labStatus && !statusColor.isEmpty()) {
            QPainter painter(ui->labStatus);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(statusColor));
            // The radius of 12 is in absolute units, so the corners keep their shape whatever the
            // label's width.
            painter.drawRoundedRect(ui->labStatus->rect(), 12, 12, Qt::AbsoluteSize);
        } else if (watched == ui->wgtBackground && hovered) {
            CardLook::PaintHoverLight(ui->wgtBackground);
        }
    }
    return QWidget::eventFilter(watched, event);
}

void WgtPalumoNodeCard::mousePressEvent(QMouseEvent* event)
{
    // A press that no child widget consumed toggles the tick, so the card's surface works as a
    // large checkbox. The change reaches the list through stateChanged.
    ui->checkBox->setChecked(!ui->checkBox->isChecked());
    QWidget::mousePressEvent(event);
}

void WgtPalumoNodeCard::enterEvent(QEvent* event)
{
    hovered = true;
    // The flag alone paints nothing; the update schedules the paint event in which eventFilter
    // reads it.
    ui->wgtBackground->update();
    QWidget::enterEvent(event);
}

void WgtPalumoNodeCard::leaveEvent(QEvent* event)
{
    hovered = false;
    ui->wgtBackground->update();
    QWidget::leaveEvent(event);
}
