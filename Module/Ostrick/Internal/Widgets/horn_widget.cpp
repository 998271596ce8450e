#include "Widgets/horn_widget.h"

#include <glog/logging.h>

#include <algorithm>

#include <QStyle>
#include <QStyleOptionButton>
#include <QTimer>

#include "Common/ostrick_timing.h"
#include "Common/sysutil.h"
#include "Widgets/elided_text.h"
#include "Widgets/message_dialog.h"
#include "Widgets/theme.h"
#include "ui_horn_widget.h"

namespace {

// The rotation position, kept across message lists for the whole process:
// a new list goes on where the old one stood (modulo its length).
int rotationCounter = 0;

std::chrono::steady_clock::time_point hornNow()
{
    const OstrickTiming timing = OstrickTiming::Get();
    return timing.rotationClock ? timing.rotationClock() : std::chrono::steady_clock::now();
}

int milliseconds(std::chrono::steady_clock::duration span)
{
    return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(span).count());
}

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
    connect(timer, &QTimer::timeout, this, &HornWidget::step);
    const auto first = OstrickTiming::Get().hornFirstStep;
    nextStepAt = hornNow() + first;
    timer->setInterval(static_cast<int>(first.count()));
    if (isVisible())
        timer->start();
}

// A hidden bar (another page or tab current, the window in the tray) wakes
// nothing; the rotation goes on by the clock all the same, so a customer who
// comes back sees the message of the moment, and the next change comes when
// it would have come had the bar stayed on show.
void HornWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!timer || timer->isActive())
        return;
    const auto now = hornNow();
    if (now >= nextStepAt) {
        const auto period = std::max<Clock::duration>(OstrickTiming::Get().hornStep, std::chrono::milliseconds(1));
        const qint64 steps = 1 + (now - nextStepAt) / period;
        advance(steps);
        nextStepAt += steps * period;
    }
    timer->start(milliseconds(nextStepAt - now));
}

void HornWidget::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (timer)
        timer->stop();
}

void HornWidget::step()
{
    const auto period = OstrickTiming::Get().hornStep;
    timer->setInterval(static_cast<int>(period.count()));
    nextStepAt = hornNow() + period;
    advance(1);
}

void HornWidget::advance(qint64 steps)
{
    // A link table without texts has nothing to show (and nothing to divide by).
    if (contents.isEmpty())
        return;
    const int count = contents.size();
    // The steps before the last show nothing: only the counter moves.
    const int i = static_cast<int>((rotationCounter % count + (steps - 1) % count) % count);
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
    // The link comes from the service: only web pages are opened.
    if (!sysutil::isWebAddress(currentUrl)) {
        LOG(WARNING) << "公告链接不是网页地址，已忽略: " << currentUrl.toStdString();
        return;
    }
    // A click that opens nothing would look like a dead link.
    if (!sysutil::openUrl(currentUrl))
        MessageDialog::showOpenUrlError();
}
