#include "Download/WgtTaskSlaveDownloader.h"

#include "ui_WgtTaskSlaveDownloader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTimer>
#include <QUrl>
#include <QUuid>

#include <glog/logging.h>

#include <list>
#include <tuple>

#include <Platform/Paths.h>
#include <Utils/FilePicker.h>
#include <Utils/FileSystem.h>
#include <Utils/OpenLink.h>
#include <Utils/S3.h>
#include <Utils/Settings.h>
#include <Utils/TextBreaks.h>
#include <Utils/Zip.h>

#include "Controller/Controller.h"
#include "Download/DataStub.h"
#include "Download/Utf8.h"
#include "Session/Session.h"

using Download::FromUtf8;
using Download::Utf8;

namespace {

// What the dialog needs of the row it was started from. A group row has no
// task record of its own: its id and task count name the folder, its first
// member (when it has one) gives the folder and the storage service.
struct Target {
    std::string id;
    std::string saveDir;
    std::string name;
    pb::OSSService ossService{};
};

Target TargetOf(const Model::TaskRender& row)
{
    Target target;
    std::shared_ptr<bs::SyncAssetResp_TaskAsset_TaskInfo> task = row.task;
    if (row.isGroup && row.group) {
        target.id = Utf8(row.group->id);
        target.name = Utf8(QString("共%1个任务").arg(row.group->taskCount));
        if (!row.group->tasks.isEmpty() && row.group->tasks.first())
            task = row.group->tasks.first()->task;
        if (task) {
            target.saveDir = task->save_dir();
            target.ossService = task->oss_service();
        }
        return target;
    }
    if (task) {
        target.id = task->task_id();
        target.saveDir = task->save_dir();
        target.name = task->camera_name();
        target.ossService = task->oss_service();
    }
    return target;
}

// The error of a failed download names paths and the archive library's
// message, which can be longer than the dialog's fixed error area: the
// text then ends with "…" where the area is full, whole in the tool tip.
// A path wider than the area (a hyphen before a digit allows no break)
// wraps anywhere instead of running past its edge.
void SetWrappedText(QLabel* label, const QString& text)
{
    label->ensurePolished();
    const int width = label->contentsRect().width() - 2 * label->margin();
    const QString shown = TextBreaks::BreakLongWords(text, label->fontMetrics(), width);
    label->setText(shown);
    label->setToolTip(QString());
    const auto fits = [label] { return label->heightForWidth(label->width()) <= label->height(); };
    if (!label->isVisible() || fits())
        return;
    const QChar ellipsis(0x2026);
    int low = 0;
    int high = shown.size();
    while (low < high) {
        const int middle = (low + high + 1) / 2;
        label->setText(shown.left(middle) + ellipsis);
        if (fits())
            low = middle;
        else
            high = middle - 1;
    }
    label->setText(shown.left(low) + ellipsis);
    label->setToolTip(text);
}

} // namespace

QString WgtTaskSlaveDownloader::NoResultText(const QStringList& frames)
{
    // A long batch names its first frames and counts the rest.
    const int shown = 10;
    QString names = QStringList(frames.mid(0, shown)).join("、");
    if (frames.size() > shown)
        names += QString("等%1帧").arg(frames.size());
    return QString("以下帧没有渲染结果：%1").arg(names);
}

void WgtTaskSlaveDownloader::Run(const std::shared_ptr<Model::TaskRender>& task, const QStringList& slaveIds,
                                 const QHash<QString, QString>& frameNames)
{
    if (!task)
        return;
    const Target target = TargetOf(*task);
    Controller::Instance()->RunWithWait<bs::FindTaskSlaveResultResp>(
        [slaveIds, target] { return Session::Instance()->FindTaskSlaveResult(slaveIds, target.ossService); },
        [task, target, slaveIds, frameNames](bs::FindTaskSlaveResultResp* reply) {
            if (!reply->basic().ok()) {
                Controller::Instance()->ShowError("下载失败", FromUtf8(reply->basic().msg()));
                return;
            }
            // The reply keys each result by its frame's id: a frame with no
            // key, or an empty one, has nothing to fetch and is a failure.
            QList<std::string> keys;
            for (const auto& [id, key] : reply->key())
                if (!key.empty())
                    keys.append(key);
            QStringList without;
            for (const QString& id : slaveIds) {
                const auto found = reply->key().find(Utf8(id));
                if (found == reply->key().end() || found->second.empty())
                    without << frameNames.value(id, id);
            }
            if (keys.isEmpty() && !without.isEmpty()) {
                Controller::Instance()->ShowError("下载失败", NoResultText(without));
                return;
            }
            Download::DataStub* hub = Download::DataStub::Instance();
            QString proposed = hub->GetSaveDir(target.id, target.saveDir, target.name);
            if (proposed.isEmpty())
                proposed = Settings::Instance()->GetLastUsedPath();
            QString folder = FilePicker::GetExistingDirectory(Controller::Instance()->GetWidget(), "选择保存路径",
                                                              proposed, QFileDialog::ShowDirsOnly);
            if (folder.isEmpty())
                return;
            Settings::Instance()->SetLastUsedPath(folder);
            folder.replace('\\', '/');
            if (!hub->IsNotCreateExtraDir()) {
                const QString name = hub->GetTaskDirName(target.id, target.name);
                if (!folder.endsWith(name))
                    folder += "/" + name;
            }
            WgtTaskSlaveDownloader dialog(reply->oss_entry(), reply->bucket(), keys, Utf8(folder),
                                          without.isEmpty() ? QString() : NoResultText(without));
            dialog.exec();
        });
}

WgtTaskSlaveDownloader::WgtTaskSlaveDownloader(const pb::OSSEntry& entry, const std::string& bucket,
                                               const QList<std::string>& keys, const std::string& saveDir,
                                               const QString& noResult)
    : Dialog(Controller::Instance()->GetWidget(), false)
    , ui(new Ui::WgtTaskSlaveDownloader)
    , context(Sync::Context::New(nullptr))
    , entry(entry)
    , bucket(bucket)
    , keys(keys)
    , saveDir(saveDir)
    , noResult(noResult)
    , cacheDir(Platform::Paths::CacheDir("WgtSlaveDownload") + "/" + QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    ui->setupUi(this);
    // Errors name keys, paths and frames: never markup.
    ui->labErr->setTextFormat(Qt::PlainText);
    ui->labErr->installEventFilter(this);
    ui->btnOk->hide();
    connect(ui->btnCancel, &QToolButton::clicked, this, &QDialog::reject);
    connect(ui->btnClose, &QToolButton::clicked, this, &QDialog::reject);
    connect(ui->btnOk, &QToolButton::clicked, this, &WgtTaskSlaveDownloader::OpenFolder);
    connect(this, &WgtTaskSlaveDownloader::SglUpdate, this, &WgtTaskSlaveDownloader::SlotUpdate);
    connect(this, &WgtTaskSlaveDownloader::SglResult, this, &WgtTaskSlaveDownloader::SlotResult);
    ui->progressBar->setValue(0);
    worker = std::async(std::launch::async, [this] { Download(); });
}

WgtTaskSlaveDownloader::~WgtTaskSlaveDownloader()
{
    context->Cancel();
    if (worker.valid())
        worker.wait();
    delete ui;
}

void WgtTaskSlaveDownloader::Download()
{
    const int total = keys.size();
    emit SglUpdate("计算中", 0, QString("0/%1").arg(total), "");
    const auto auth =
        S3::Auth::New(entry.ak(), entry.sk(), entry.endpoint(), entry.region(), entry.use_virtual_addressing());
    const auto client = auth->GetS3Client();
    std::list<S3::DownloadObject::Type> objects;
    int i = 0;
    for (const std::string& key : keys) {
        ++i;
        const auto header = S3::ObjectHeader(client, bucket, key);
        if (!header) {
            if (!context->IsCancelled())
                emit SglResult(false, FromUtf8(header.error()));
            return;
        }
        if (context->IsCancelled())
            return;
        // Numbered by position: two keys ending alike keep apart.
        const QString name = QString("%1_%2").arg(i).arg(QFileInfo(FromUtf8(key)).fileName());
        const QString cachePath = FileSystem::Join(QStringList{cacheDir, name});
        objects.push_back(S3::DownloadObject::New(bucket, key, Utf8(cachePath), header->size));
        const int percent = static_cast<int>(static_cast<float>(i) / static_cast<float>(total) * 100.0f);
        emit SglUpdate("计算中", percent, QString("%1/%2").arg(i).arg(total), "");
    }
    emit SglUpdate("下载中", 0, QString("0/%1").arg(total), "");
    if (context->IsCancelled())
        return;

    const auto downloaded = S3::Download(context, auth, objects, [this](const Sync::Speed::Type& speed) {
        emit SglUpdate("下载中", speed->percent, FromUtf8(speed->progressText), FromUtf8(speed->speedText));
    });
    if (context->IsCancelled())
        return;
    if (!downloaded) {
        emit SglResult(false, FromUtf8(downloaded.error()));
        return;
    }

    std::list<std::tuple<std::string, std::string>> unpack;
    for (const auto& object : objects)
        unpack.emplace_back(object->localPath, saveDir);
    const auto unpacked = Zip::Uncompress(context, unpack, [this](const Sync::Speed::Type& speed) {
        emit SglUpdate("解压缩", speed->percent, FromUtf8(speed->progressText), FromUtf8(speed->speedText));
    });
    if (context->IsCancelled())
        return;
    if (!unpacked) {
        emit SglResult(false, FromUtf8(unpacked.error()));
        return;
    }

    for (const auto& object : objects) {
        QFile archive(FromUtf8(object->localPath));
        if (archive.exists() && !archive.remove())
            LOG(INFO) << "删除失败 " << object->localPath << " " << Utf8(archive.errorString());
    }
    // Only this dialog's folder; it stays when one of its archives did.
    QDir().rmdir(cacheDir);
    emit SglResult(true, QString());
}

void WgtTaskSlaveDownloader::SlotUpdate(const QString& status, int p, const QString& fp, const QString& ns)
{
    QTimer::singleShot(0, this, [this, status, p, fp, ns] {
        if (finished)
            return;
        ui->labTitle->setText(status + QString(" (%1%)").arg(p));
        ui->progressBar->setValue(p);
        ui->labFileProgress->setText(fp);
        ui->labNetSpeed->setText(ns);
    });
}

void WgtTaskSlaveDownloader::SlotResult(bool succeed, const QString& err)
{
    // One pass later, as the updates are: the result then lands after every
    // update sent before it, and the updates sent after it are dropped.
    QTimer::singleShot(0, this, [this, succeed, err] {
        finished = true;
        if (succeed && noResult.isEmpty()) {
            ui->labTitle->setText("下载成功");
            ui->progressBar->setValue(100);
            ui->btnCancel->hide();
            ui->btnOk->show();
            return;
        }
        ui->labTitle->setText("下载失败");
        ui->stackedWidget->setCurrentIndex(1);
        if (succeed) {
            // The frames that had a result are in the folder: it can be opened.
            ShowError(noResult + "\n其余帧已下载。");
            ui->btnOk->show();
            return;
        }
        ShowError(noResult.isEmpty() ? err : err + "\n" + noResult);
    });
}

void WgtTaskSlaveDownloader::ShowError(const QString& text)
{
    errorText = text;
    SetWrappedText(ui->labErr, errorText);
}

bool WgtTaskSlaveDownloader::eventFilter(QObject* watched, QEvent* event)
{
    // The breaks and the cut are made for the label's width and font: the
    // page may be laid out after the text is set, and a skin may change both.
    if (watched == ui->labErr && !errorText.isEmpty()) {
        const QEvent::Type type = event->type();
        if (type == QEvent::Resize || type == QEvent::FontChange || type == QEvent::StyleChange)
            SetWrappedText(ui->labErr, errorText);
    }
    return Dialog::eventFilter(watched, event);
}

void WgtTaskSlaveDownloader::OpenFolder()
{
    accept();
    // The dialog is gone: a box saying the folder did not open stands over its page.
    OpenLinkOrSay(parentWidget(), QUrl::fromLocalFile(FromUtf8(saveDir)));
}
