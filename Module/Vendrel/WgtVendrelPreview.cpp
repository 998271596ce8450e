/*
 * Repeats a cycle of wait, read and show: the single-shot timer starts a read on a worker thread,
 * and the finished handler shows the result and starts the timer again. Because the next wait
 * begins only after a read has ended, a slow read delays the cycle instead of piling up further
 * timer-driven reads. The two images are independent, and one that could not be read leaves its
 * earlier picture in place.
 */
#include "WgtVendrelPreview.h"

#include "ui_WgtVendrelPreview.h"

#include <QFutureWatcher>
#include <QImage>
#include <QtConcurrent/QtConcurrentRun>

#include <Utils/Http.h>

#include <glog/logging.h>

#include <optional>

#include "Common/ModuleLife.h"
#include "Common/VendrelTiming.h"
#include "Controller/Controller.h"

// Carries still encoded bytes from the worker to the GUI thread. An unset member means no address
// or a failed read.
struct WgtVendrelPreview::Images {
    std::optional<QByteArray> picture;
    std::optional<QByteArray> progress;
};

namespace {

// The bytes behind `url`; nothing (logged) when it cannot be read.
std::optional<QByteArray> Read(const QString& url, const char* failure)
{
    // A missing address is a normal case and is not logged.
    if (url.isEmpty())
        return std::nullopt;
    const auto bytes = Http::ReadUrl(ModuleLife::Context(), url, {}, 30);
    if (!bytes) {
        LOG(ERROR) << failure << url.toStdString() << " " << bytes.error().toStdString();
        return std::nullopt;
    }
    return *bytes;
}

// Bytes that Qt cannot decode give a null image, which is still passed on to the view.
QImage Decode(const QByteArray& bytes)
{
    QImage image;
    image.loadFromData(bytes);
    return image;
}

} // namespace

WgtVendrelPreview::WgtVendrelPreview(QString picture, QString progress)
    : Dialog(Controller::Instance()->GetWidget(), false)
    , ui(new Ui::WgtVendrelPreview)
    , pictureUrl(std::move(picture))
    , progressUrl(std::move(progress))
{
    ui->setupUi(this);
    // Page 0 stays until ShowImages() gets its first bytes and moves to page 1; nothing moves
    // back.
    ui->stackedWidget->setCurrentIndex(0);
    connect(ui->btnClose, &QToolButton::clicked, this, &QDialog::reject);
    ui->wgtRotate->SetText(QStringLiteral("Vendrel"));
    ui->wgtRotate->SetImage(QStringLiteral(":/Image/Vendrel/Windmill.png"));
    ui->wgtRotate->update();
    ui->viewProgress->hide();
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, this, &WgtVendrelPreview::SlotExecuteUpdate);
    timer.start(VendrelTiming::Get().previewFirstRefresh);
}

WgtVendrelPreview::~WgtVendrelPreview()
{
    delete ui;
}

void WgtVendrelPreview::SlotExecuteUpdate()
{
    // The slot is public: a direct call also cancels the pending tick.
    timer.stop();
    if (pictureUrl.isEmpty() && progressUrl.isEmpty()) {
        timer.start(VendrelTiming::Get().previewRefresh);
        return;
    }
    // The watcher goes with the dialog: a read that ends after it closed is dropped.
    auto* watcher = new QFutureWatcher<Images>(this);
    connect(watcher, &QFutureWatcher<Images>::finished, this, [this, watcher] {
        watcher->deleteLater();
        ShowImages(watcher->result());
        timer.start(VendrelTiming::Get().previewRefresh);
    });
    // The addresses are copied, so the worker uses nothing of the dialog. The picture is read
    // first, then the progress image, and neither is shown before both reads have ended.
    watcher->setFuture(QtConcurrent::run([picture = pictureUrl, progress = progressUrl] {
        return Images{Read(picture, "读取大图预览图失败 "), Read(progress, "读取进度预览图失败 ")};
    }));
}

void WgtVendrelPreview::ShowImages(const Images& images)
{
    if (images.picture) {
        ui->stackedWidget->setCurrentIndex(1);
        ui->viewPicture->SetImage(Decode(*images.picture));
    }
    if (images.progress) {
        ui->stackedWidget->setCurrentIndex(1);
        ui->viewProgress->SetImage(Decode(*images.progress));
        ui->viewProgress->show();
    }
}
