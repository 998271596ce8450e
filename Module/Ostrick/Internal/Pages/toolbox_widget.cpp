/*
 * Pairs each tool button with a description page and keeps the toolbox switch in step with the
 * stored setting. Every show recomputes `opened` from the user's permission and that setting; a
 * click on the switch then writes the setting and flips `opened`. The dashed lines joining the
 * buttons are painted through an event filter on the group that holds them.
 */
#include "Pages/toolbox_widget.h"

#include <QButtonGroup>
#include <QPainter>

#include "Common/sysutil.h"
#include "Logic/settings.h"
#include "Logic/toolbox_rule.h"
#include "Pages/tool_desc_widget.h"
#include "Widgets/theme.h"
#include "ui_toolbox_widget.h"

namespace {

// Bound by position: entry k belongs to button k and to tool_k.gif. The constructor's loop runs
// over the buttons, so each button needs an entry here.
const char* const kDescriptions[] = {
    "使用该功能，您可在本地一键渲染AO和色彩通道，目前支持VRay和Corona渲染器（不支持部分汉化版VRay），本地设置好渲染输出"
    "路径即可一键渲染。",
    "支持大部分VRay和Corona材质互转，以及标准材质之间的互转，目前暂不兼容汉化版本的渲染器。",
    "支持在3DMAX中一键塌陷修改器，十分方便。",
    "选择要复制的模型，点击复制即可复制粘贴到其他场景中使用，可选择同时拷贝贴图。",
    "我们精心为各位设计师准备了5000余套lut预设文件，只需在工具箱内选中需要的lut文件，右键->"
    "应用，即可在VRay和Corona渲染器帧缓冲窗口内查看效果。",
    "该功能为您本地设置好ACEScg工作流所有参数，使用前您本地需要正确安装好ACEScg主要文件。（具体设置方式：F10->vray->"
    "打开vfb窗口->色彩纠正->OCIO，指定本地OCIO文件）",
};

const QString kOpen = QStringLiteral("开启工具箱");
const QString kStop = QStringLiteral("停止使用");

} // namespace

ToolboxWidget::ToolboxWidget(QWidget* parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::ToolboxWidget>())
{
    ui->setupUi(this);
    theme::applySkin(this, QStringLiteral("toolbox_widget"));
    auto* group = new QButtonGroup(this);
    const QList<QAbstractButton*> buttons = {ui->btn0, ui->btn1, ui->btn2, ui->btn3, ui->btn4, ui->btn5};
    for (int index = 0; index < buttons.size(); ++index) {
        group->addButton(buttons[index], index);
        auto* page = new ToolDescWidget();
        page->setObjectName(QStringLiteral("page_%1").arg(index));
        ui->stackedWidget->addWidget(page);
        page->setData(QString::fromUtf8(kDescriptions[index]), QStringLiteral("://tool_%1.gif").arg(index));
    }
    // Ids were given in the order the pages were added, so an id serves directly as a page index.
    connect(group, &QButtonGroup::idClicked, ui->stackedWidget, &QStackedWidget::setCurrentIndex);
    ui->btn0->setChecked(true);
    connect(ui->btnOpen, &QToolButton::clicked, this, &ToolboxWidget::slotBtnOpen);
    ui->wgtButtonGroup->installEventFilter(this);
}

ToolboxWidget::~ToolboxWidget() = default;

// Starts from the off state and turns on only if the user may use the toolbox and it is not stored
// as closed. Without permission the switch shows off and is disabled, but the stored setting stays
// as it was.
void ToolboxWidget::refreshSwitch()
{
    opened = false;
    ui->btnOpen->setText(kOpen);
    const bool allowed = toolbox::userMayUse();
    ui->btnOpen->setEnabled(allowed);
    if (allowed && !LocalSettings::instance()->max3dFactoryClosed()) {
        opened = true;
        ui->btnOpen->setText(kStop);
    }
    ui->labStatus->setVisible(opened);
}

bool ToolboxWidget::event(QEvent* event)
{
    if (event->type() == QEvent::Show)
        refreshSwitch();
    return QWidget::event(event);
}

void ToolboxWidget::slotBtnOpen()
{
    // The setting says "closed", so the old value of `opened` is exactly the new value to store:
    // true stores closed. The label and text also read the old value, so the flip has to come
    // after them.
    LocalSettings::instance()->setMax3dFactoryClosed(opened);
    ui->labStatus->setVisible(!opened);
    ui->btnOpen->setText(opened ? kOpen : kStop);
    opened = !opened;
    update();
}

bool ToolboxWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->wgtButtonGroup && event->type() == QEvent::Paint) {
        const QList<QWidget*> buttons = {ui->btn0, ui->btn1, ui->btn2, ui->btn3, ui->btn4, ui->btn5};
        const QPoint origin = sysutil::globalPos(ui->wgtButtonGroup);
        QPainter painter(ui->wgtButtonGroup);
        QPen pen = painter.pen();
        pen.setColor(QColor("#676970"));
        pen.setStyle(Qt::DashLine);
        pen.setDashPattern({4, 4});
        painter.setPen(pen);
        // Six buttons give five lines. Global positions less the group's origin are the group's
        // own coordinates. With a 100 by 40 button at (0, 0) and an equal one at (150, 0), the
        // line runs from (100, 20) to (146, 20), ending 4 pixels short.
        for (int k = 0; k < 5; ++k) {
            QWidget* from = buttons[k];
            QWidget* to = buttons[k + 1];
            const QPoint a = from->mapToGlobal(QPoint(from->width(), from->height() / 2)) - origin;
            const QPoint b = to->mapToGlobal(QPoint(-4, to->height() / 2)) - origin;
            painter.drawLine(a, b);
        }
    }
    return QWidget::eventFilter(watched, event);
}
