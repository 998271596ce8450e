/*
 * Downloads a QR picture on the thread pool and hands it to the GUI thread as an image. Each
 * request gets a rising number; the shared State lets a job compare its number with the newest one
 * even after the loader is gone, and deliver uses the number to drop late results.
 */
#include "Pages/customer_qr_loader.h"

#include <atomic>
#include <mutex>

#include <QCoreApplication>
#include <QPointer>
#include <QUrl>
#include <glog/logging.h>

#include <Platform/Paths.h>

#include "Common/sysutil.h"
#include "Common/thread_pool.h"

// Shared with the pool jobs, which may outlive the loader.
struct CustomerQrLoader::State {
    std::atomic<bool> loaded{false};
    std::atomic<quint64> latest{0};
    // One download writes the file at a time.
    std::mutex file;
};

namespace {

bool fetchable(const QString& address)
{
    const QString scheme = QUrl(address).scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

} // namespace

CustomerQrLoader::CustomerQrLoader(QObject* parent)
    : QObject(parent)
    , state(std::make_shared<State>())
{
}

bool CustomerQrLoader::loaded() const
{
    return state->loaded;
}

QString CustomerQrLoader::filePath()
{
    return Platform::Paths::CacheDir("tmp/qr_customer");
}

void CustomerQrLoader::request(const std::string& address)
{
    const QString text = QString::fromStdString(address);
    if (state->loaded && text == currentAddress)
        return;
    // Set at the start, so a repeated request for the same address during the load returns above.
    state->loaded = true;
    currentAddress = text;
    const quint64 load = ++state->latest;
    if (!fetchable(text)) {
        LOG(WARNING) << "客服二维码地址不是http(s), 不下载: " << address;
        state->loaded = false;
        return;
    }
    QPointer<CustomerQrLoader> guard(this);
    ThreadPool::Pool::instance()->run([state = state, load, text, guard] {
        QImage image;
        QString error;
        bool ok = false;
        {
            // Held until the image is read, so another job cannot overwrite the file between
            // download and load.
            std::lock_guard lock(state->file);
            const QString path = filePath();
            ok = sysutil::httpDownload(text, path, &error);
            if (ok)
                image.load(path);
        }
        if (!ok) {
            LOG(WARNING) << "客服二维码下载失败: " << error.toStdString();
            // An older load's failure leaves the newer one's flag alone.
            if (state->latest == load)
                state->loaded = false;
            return;
        }
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, load, image] {
                if (guard)
                    guard->deliver(load, image);
            },
            Qt::QueuedConnection);
    });
}

void CustomerQrLoader::deliver(quint64 load, const QImage& image)
{
    // If load 2 arrives before load 1, shownLoad is 2 and load 1 is dropped; if load 2 fails, load
    // 1 is still shown.
    if (load < shownLoad)
        return;
    shownLoad = load;
    emit sglLoaded(image);
}
