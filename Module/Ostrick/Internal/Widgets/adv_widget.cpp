#include "Widgets/adv_widget.h"

#include <glog/logging.h>

#include <algorithm>

#include <Platform/Paths.h>

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QRadioButton>
#include <QTimer>

#include "Common/controller.h"
#include "Common/ostrick_timing.h"
#include "Common/sysutil.h"
#include "Common/thread_pool.h"
#include "Widgets/message_dialog.h"
#include "Widgets/theme.h"
#include "ui_adv_widget.h"

namespace {

// The carousel is set up once per process.
bool carouselStarted = false;

int carouselInterval()
{
    return static_cast<int>(OstrickTiming::Get().advCarousel.count());
}

std::chrono::steady_clock::time_point carouselNow()
{
    const OstrickTiming timing = OstrickTiming::Get();
    return timing.rotationClock ? timing.rotationClock() : std::chrono::steady_clock::now();
}

} // namespace

AdvWidget::AdvWidget()
    : Dialog(Controller::instance()->root, false)
    , ui(std::make_unique<Ui::AdvWidget>())
{
    ui->setupUi(this);
    timer = new QTimer(this);
    timer->setObjectName(QStringLiteral("advTimer"));
    timer->setInterval(carouselInterval());
    setWindowFlags(windowFlags() | Qt::Tool | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowModality(Qt::ApplicationModal);
    theme::applySkin(this, QStringLiteral("adv_widget"));

    connect(ui->btnClose, &QToolButton::clicked, this, [this] {
        close();
        deleteLater();
    });
    connect(ui->btnNext, &QToolButton::clicked, this, [this] {
        showNext();
        restartWait();
    });
    connect(ui->btnLast, &QToolButton::clicked, this, [this] {
        index -= 2;
        showNext();
        restartWait();
    });
    connect(&buttonGroup, &QButtonGroup::idClicked, this, [this](int id) {
        index = id - 1;
        showNext();
        restartWait();
    });
    ui->wgtPic->installEventFilter(this);
}

AdvWidget::~AdvWidget() = default;

void AdvWidget::setAdvMsg(const QList<QString>& imageUrls, const QMap<QString, QString>& jumpUrls)
{
    if (jumpUrls.isEmpty())
        return;
    const QString folder = Platform::Paths::CacheDir(QStringLiteral("tmp"));
    // The job hands its pictures back through the GUI thread, where the guard
    // tells whether the overlay still exists.
    QPointer<AdvWidget> guard(this);
    ThreadPool::Pool::instance()->run([imageUrls, jumpUrls, folder, guard = std::move(guard)]() mutable {
        QMap<QString, QString> downloaded;
        for (int i = 0; i < imageUrls.size(); ++i) {
            const QString& url = imageUrls.at(i);
            // The address comes from the service: only web pictures are fetched.
            if (!sysutil::isWebAddress(url)) {
                LOG(WARNING) << "广告图片不是网页地址，已忽略: " << url.toStdString();
                continue;
            }
            const QString path = folder + QStringLiteral("/adv_%1").arg(i);
            QString error;
            if (sysutil::httpDownload(url, path, &error))
                downloaded.insert(path, jumpUrls.value(url));
        }
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard = std::move(guard), downloaded] {
                if (AdvWidget* overlay = guard.data())
                    overlay->takeImages(downloaded);
            },
            Qt::QueuedConnection);
    });
}

void AdvWidget::takeImages(const QMap<QString, QString>& downloaded)
{
    imageTable = downloaded;
    if (!imageTable.isEmpty())
        emit sglCanShow();
}

void AdvWidget::showAt(int x, int y)
{
    move(x, y);
    show();
    startCarousel();
}

void AdvWidget::showEvent(QShowEvent* event)
{
    if (QWidget* parent = parentWidget())
        move(parent->mapToGlobal(QPoint(0, 0)));
    Dialog::showEvent(event);
    if (!turns())
        return;
    // Shown again, the carousel stands where it would have got to had it
    // stayed on show, and the next picture comes on the old beat.
    const auto now = carouselNow();
    if (now >= nextTurnAt) {
        const auto period = std::max<std::chrono::steady_clock::duration>(OstrickTiming::Get().advCarousel,
                                                                          std::chrono::milliseconds(1));
        const qint64 steps = 1 + (now - nextTurnAt) / period;
        index = static_cast<int>((qMax(0, index.load()) + steps) % imageTable.size()) - 1;
        showNext();
        nextTurnAt += steps * period;
    }
    timer->start(static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(nextTurnAt - now).count()));
}

// A hidden overlay (the window in the tray) has no picture to change: its
// timer wakes nothing.
void AdvWidget::hideEvent(QHideEvent* event)
{
    Dialog::hideEvent(event);
    timer->stop();
}

void AdvWidget::startCarousel()
{
    if (carouselStarted)
        return;
    carouselStarted = true;
    for (QRadioButton* button : ui->wgtBtnGroup->findChildren<QRadioButton*>()) {
        const int n = button->objectName().right(1).toInt();
        if (n < imageTable.size())
            buttonGroup.addButton(button, n);
        else
            button->hide();
    }
    ui->wgtPic->setAutoFillBackground(true);
    showNext();
    connect(timer, &QTimer::timeout, this, &AdvWidget::turn);
    turning = true;
    nextTurnAt = carouselNow() + std::chrono::milliseconds(timer->interval());
    if (isVisible() && turns())
        timer->start();
}

// A lone picture has nothing to turn to: its turns would only wake the
// process every few seconds for as long as the overlay is open.
bool AdvWidget::turns() const
{
    return turning && imageTable.size() > 1;
}

void AdvWidget::showNext()
{
    if (imageTable.isEmpty())
        return;
    int next = index + 1;
    if (next >= imageTable.size() || next < 0)
        next = 0;
    index = next;
    const auto entry = std::next(imageTable.constBegin(), next);
    // The picture on show at this size (a lone one, shown again by its
    // arrows) is not read, scaled and painted again.
    if (entry.key() != shownPath || ui->wgtPic->size() != shownSize) {
        shownPath = entry.key();
        shownSize = ui->wgtPic->size();
        const QPixmap picture = QPixmap(shownPath).scaled(shownSize, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        QPalette palette = ui->wgtPic->palette();
        palette.setBrush(QPalette::All, QPalette::Window, QBrush(picture));
        ui->wgtPic->setPalette(palette);
    }
    if (auto* button = ui->wgtBtnGroup->findChild<QRadioButton*>(QStringLiteral("btn%1").arg(next)))
        button->setChecked(true);
}

void AdvWidget::turn()
{
    restartWait();
    showNext();
}

void AdvWidget::restartWait()
{
    timer->setInterval(carouselInterval());
    nextTurnAt = carouselNow() + OstrickTiming::Get().advCarousel;
}

bool AdvWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->wgtPic && event->type() == QEvent::MouseButtonRelease && index >= 0 &&
        index < imageTable.size()) {
        const QString link = std::next(imageTable.constBegin(), index.load()).value();
        // The link comes from the service: only web pages are opened. A click
        // that opens nothing would look like a dead picture.
        if (sysutil::isWebAddress(link)) {
            if (!sysutil::openUrl(link))
                MessageDialog::showOpenUrlError();
        } else if (!link.isEmpty())
            LOG(WARNING) << "广告链接不是网页地址，已忽略: " << link.toStdString();
    }
    return Dialog::eventFilter(watched, event);
}
