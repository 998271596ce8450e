#include "Widgets/horn_widget.h"

#include <glog/logging.h>

#include <QStyle>
#include <QStyleOptionButton>
#include <QTimer>

#include "Common/ostrick_timing.h"
#include "Common/sysutil.h"
#include "Common/theme.h"
#include "Widgets/elided_text.h"
#include "ui_horn_widget.h"

namespace {

// The rotation position, kept across message lists for the whole process:
// a new list goes on where the old one stood (modulo its length).
int rotationCounter = 0;

} // namespace

HornWidget::HornWidget(QWidget* parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::HornWidget>())
{
    ui->setupUi(this);
    theme::applySkin(this, QStringLiteral("horn_widget"));
    connect(ui->btnHornMsg, &QPushButton::clicked, this, &HornWidget::openCurrentLink);
}

HornWidget::~HornWidget() = default;

void HornWidget::setHornMessages(const QList<QString>& newContents, const QMap<QString, QString>& newJumpUrls)
{
    if (newJumpUrls.isEmpty()) {
        ui->btnHornMsg->setText(QStringLiteral("请保证余额充足，欠费将停止渲染"));
        return;
    }
    jumpUrls = newJumpUrls;
    contents = newContents;
    startScroll();
}

void HornWidget::startScroll()
{
    if (timer)
        return;
    timer = new QTimer(this);
    timer->setObjectName(QStringLiteral("hornTimer"));
    connect(timer, &QTimer::timeout, this, &HornWidget::showNextMessage);
    timer->setInterval(static_cast<int>(OstrickTiming::Get().hornFirstStep.count()));
    if (isVisible())
        timer->start();
}

// A message turning on a hidden bar (another page current, the window in the
// tray) only wakes the process: the rotation waits until the bar is shown.
void HornWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (timer)
        timer->start();
}

void HornWidget::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (timer)
        timer->stop();
}

void HornWidget::showNextMessage()
{
    timer->setInterval(static_cast<int>(OstrickTiming::Get().hornStep.count()));
    // A link table without texts has nothing to show (and nothing to divide by).
    if (contents.isEmpty())
        return;
    const int i = rotationCounter % contents.size();
    rotationCounter = i;
    const QString& text = contents.at(i);
    showMessage(text);
    currentUrl = jumpUrls.value(text);
    ++rotationCounter;
}

void HornWidget::showMessage(const QString& text)
{
    // A notice longer than the bar's bounded width is cut with "…", whole in
    // the tool tip: the text room of the button once the icon beside it is
    // placed.
    ui->btnHornMsg->ensurePolished();
    QStyleOptionButton option;
    option.initFrom(ui->btnHornMsg);
    option.rect = QRect(0, 0,
                        ui->wgtBack->maximumWidth() - ui->labIconHorn->maximumWidth() -
                            qMax(0, ui->horizontalLayout_8->spacing()),
                        ui->btnHornMsg->minimumHeight());
    const QRect room = ui->btnHornMsg->style()->subElementRect(QStyle::SE_PushButtonContents, &option, ui->btnHornMsg);
    elided::setText(ui->btnHornMsg, text, room.width());
}

void HornWidget::openCurrentLink()
{
    if (currentUrl.isEmpty())
        return;
    // The link comes from the service: only web pages are opened. A browser
    // that cannot open it is not reported.
    if (!sysutil::isWebAddress(currentUrl)) {
        LOG(WARNING) << "公告链接不是网页地址，已忽略: " << currentUrl.toStdString();
        return;
    }
    sysutil::openUrl(currentUrl);
}
