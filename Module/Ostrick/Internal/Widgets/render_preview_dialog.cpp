/*
 * Runs a modal preview that refreshes two pictures of a rendering task. A timer on the GUI thread
 * drives the countdown and, on each refresh tick, starts a pool job that downloads the pictures
 * into memory. The job's outcome is queued back to the GUI thread, where applyOutcome stores the
 * files, loads them and picks the page to show. The generation number ties each job to the opening
 * that started it, and the refreshing flag keeps one opening from running two jobs at once.
 */
#include "Widgets/render_preview_dialog.h"

#include <glog/logging.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include "Common/fileutil.h"
#include "Common/ostrick_timing.h"
#include "Common/sysutil.h"
#include "Common/thread_pool.h"
#include "Logic/functions.h"
#include "Session/sessionRe.h"
#include "Widgets/theme.h"
#include "ui_render_preview_dialog.h"

namespace {

constexpr int kRefreshTicks = 11;

// The system temporary folder is shared between users: the picture folder
// must be a real folder of this user, readable by nobody else.
bool preparePrivateFolder(const QString& folder)
{
    const QFileInfo info(folder);
    // The link test is needed on its own: exists() follows links, so a link to a missing target
    // would otherwise pass as a free name.
    if (info.isSymLink() || (info.exists() && (!info.isDir() || info.ownerId() != ::getuid()))) {
        LOG(WARNING) << "预览图目录不可用(链接或非本用户所有): " << folder.toStdString();
        return false;
    }
    if (!fileutil::mkpath(folder)) {
        LOG(WARNING) << "预览图目录创建失败: " << folder.toStdString();
        return false;
    }
    // The folder may have existed with wider rights, so they are set every time; if that fails,
    // the folder counts as unusable.
    return QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

} // namespace

QPointer<RenderPreviewDialog> RenderPreviewDialog::instance;

void RenderPreviewDialog::showPreview(const QString& taskId)
{
    QWidget* root = Functions::rootWidget();
    // The pointer turns null when the dialog is destroyed, for example with its parent, and the
    // next preview then creates a new one.
    if (!instance)
        instance = new RenderPreviewDialog(root);
    if (root)
        instance->setGeometry(root->geometry());
    instance->runPreview(taskId);
}

RenderPreviewDialog* RenderPreviewDialog::current()
{
    return instance;
}

RenderPreviewDialog::RenderPreviewDialog(QWidget* parent)
    : Dialog(parent, false)
    , ui(std::make_unique<Ui::RenderPreviewDialog>())
{
    ui->setupUi(this);
    theme::applySkin(this, QStringLiteral("render_preview_dialog"));
    setWindowFlags(windowFlags() | Qt::Tool | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    connect(ui->btnClose, &QToolButton::clicked, this, &QDialog::close);
    ui->wgtAnimate->setPixmap(QPixmap(QStringLiteral(":/images/logo_vurevadu.png")));

    timer = new QTimer(this);
    timer->setInterval(static_cast<int>(OstrickTiming::Get().previewTick.count()));
    connect(timer, &QTimer::timeout, this, &RenderPreviewDialog::slotTimeout);
    // Emitted on the GUI thread right after the pictures were loaded.
    connect(this, &RenderPreviewDialog::sglSwitchStackedWidget, this, &RenderPreviewDialog::slotSwitchStackedWidget,
            Qt::DirectConnection);
}

RenderPreviewDialog::~RenderPreviewDialog() = default;

void RenderPreviewDialog::runPreview(const QString& id)
{
    // Counted up here and again after exec(), so a number is current only while its opening runs:
    // the first opening is 1, its close makes 2 and the next opening is 3. A late job stamped 1
    // matches neither.
    ++generation;
    ui->labTitle->clear();
    ui->wgtRender->clearImage();
    ui->wgtProgress->clearImage();
    taskId = id;
    const QString folder = fileutil::joinPath({QDir::tempPath(), QStringLiteral("ostrick_preview")});
    renderImagePath = fileutil::joinPath({folder, QStringLiteral("render")});
    progressImagePath = fileutil::joinPath({folder, QStringLiteral("progress")});
    folderUsable = preparePrivateFolder(folder);
    ui->stackedWidget->setCurrentWidget(ui->pageWait);
    timer->setInterval(static_cast<int>(OstrickTiming::Get().previewTick.count()));
    tickCount = 0;
    // A job still running for an earlier opening never clears this flag.
    refreshing = false;
    timer->start();
    exec();
    timer->stop();
    ++generation;
    // A folder that failed the checks may belong to someone else and is left alone.
    if (folderUsable)
        fileutil::remove(folder);
}

void RenderPreviewDialog::slotTimeout()
{
    // Tick 0 shows 10 seconds and refreshes at once, tick 10 shows 0, and tick 11 starts the next
    // round. The ticks in between change only the title.
    const int n = tickCount++;
    const int r = n % kRefreshTicks;
    ui->labTitle->setText(
        QStringLiteral("实时预览任务详情 —— %1（%2S 后自动刷新）").arg(taskId).arg(kRefreshTicks - 1 - r));
    if (r != 0)
        return;
    if (!SessionRe::instance()->isTaskRendering(taskId)) {
        LOG(INFO) << "不是渲染中的任务，关闭渲染窗口: " << taskId.toStdString();
        close();
        return;
    }
    // Pictures are only fetched into a folder that is ours alone.
    if (!folderUsable || refreshing.exchange(true))
        return;
    // Copied on the GUI thread, since the worker must not read the dialog's members. The task id
    // is captured by value for the same reason.
    const quint64 opening = generation;
    QPointer<RenderPreviewDialog> guard(this);
    ThreadPool::Pool::instance()->run([guard, opening, id = taskId] {
        Outcome outcome = refreshPreview(id);
        outcome.generation = opening;
        // Posted to the application object because the dialog may be gone by now. The guard is
        // tested inside the queued call, on the thread where the dialog lives.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, outcome] {
                if (!guard)
                    return;
                guard->applyOutcome(outcome);
            },
            Qt::QueuedConnection);
    });
}

// Both loaded flags start false, so a failed address lookup reports two missing pictures. The
// downloads are independent: one failing does not stop the other.
RenderPreviewDialog::Outcome RenderPreviewDialog::refreshPreview(const QString& taskId)
{
    Outcome outcome;
    QString renderUrl;
    QString progressUrl;
    QString error;
    if (!SessionRe::instance()->findTaskPreviewURL(taskId, &renderUrl, &progressUrl, &error))
        return outcome;
    // The addresses come from the service: only web pictures are fetched, never
    // a local file or a resource of ours.
    const auto fetch = [](const QString& url, QByteArray* picture, QString* why) {
        if (sysutil::isWebAddress(url))
            return sysutil::httpGet(url, picture, why);
        *why = QStringLiteral("预览图地址不是http(s), 不下载: ") + url;
        return false;
    };
    outcome.renderLoaded = fetch(renderUrl, &outcome.renderPicture, &error);
    if (!outcome.renderLoaded)
        LOG(WARNING) << "渲染预览图下载失败: " << error.toStdString();
    outcome.progressLoaded = fetch(progressUrl, &outcome.progressPicture, &error);
    if (!outcome.progressLoaded)
        LOG(WARNING) << "进度预览图下载失败: " << error.toStdString();
    return outcome;
}

namespace {

bool storePicture(const QString& path, const QByteArray& picture)
{
    QString error;
    if (sysutil::writeFile(path, picture, &error))
        return true;
    LOG(WARNING) << "预览图保存失败: " << path.toStdString() << " " << error.toStdString();
    return false;
}

} // namespace

void RenderPreviewDialog::applyOutcome(const Outcome& outcome)
{
    // A job of an earlier (or closed) opening loads nothing and switches nothing.
    if (outcome.generation != generation || !isVisible())
        return;
    // Cleared only after the generation check, so a late job cannot release the flag while the
    // current opening's own job is running.
    refreshing = false;
    const bool render = outcome.renderLoaded && storePicture(renderImagePath, outcome.renderPicture);
    const bool progress = outcome.progressLoaded && storePicture(progressImagePath, outcome.progressPicture);
    if (render)
        ui->wgtRender->loadImage(renderImagePath);
    if (progress)
        ui->wgtProgress->loadImage(progressImagePath);
    // One stored picture is enough for page 0; page 1 is chosen only when both are missing. A
    // picture that failed this round leaves its widget untouched.
    emit sglSwitchStackedWidget((render || progress) ? 0 : 1);
}

void RenderPreviewDialog::slotSwitchStackedWidget(int idx)
{
    ui->stackedWidget->setCurrentIndex(idx);
}
