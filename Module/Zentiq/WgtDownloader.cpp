#include "WgtDownloader.h"
#include "ui_WgtDownloader.h"

#include <QUrl>

#include <list>
#include <vector>

#include <glog/logging.h>

#include <TaskPool.h>
#include <Utils/FilePicker.h>
#include <Utils/FileSystem.h>
#include <Utils/Http.h>
#include <Utils/MessageBox.h>
#include <Utils/OpenLink.h>
#include <Utils/ReservedName.h>
#include <Utils/Settings.h>
#include <Utils/Sync/GlobalSpeedCalculator.h>

#include "Internal/DialogLink.h"
#include "Internal/DownloadNames.h"
#include "Internal/ModuleParent.h"

namespace {

const int kPageProgress = 0;
const int kPageMessage = 1;

const char kPoolStopped[] = "程序正在退出，无法开始下载";

// What one batch works with: copies of its own, so it needs nothing of the
// dialog but the link.
struct Batch {
    QString folder;
    QStringList urls;
    Sync::Context::Type context;
    std::shared_ptr<Zentiq::DialogLink> link;
};

// One entry per URL, each under a name of its own taken in the folder first,
// so no download writes over a file that stands there or appears meanwhile.
// The placeholders of entries that never arrive go when `reserved` does.
std::expected<std::list<Http::DownloadEntry>, QString> Entries(const Batch& batch,
                                                               std::vector<FileSystem::ReservedName::Type>& reserved)
{
    std::list<Http::DownloadEntry> entries;
    const QStringList names = Zentiq::DownloadNames::ForBatch(batch.urls);
    for (int i = 0; i < batch.urls.size(); ++i) {
        QString path = FileSystem::Join({batch.folder, names.at(i)});
        // No name: the folder itself, which the download refuses on its own.
        if (!names.at(i).isEmpty()) {
            auto name = FileSystem::ReservedName::Reserve(path);
            if (!name)
                return std::unexpected(name.error());
            path = (*name)->Path();
            reserved.push_back(std::move(*name));
        }
        entries.emplace_back(-1, batch.urls.at(i), path);
    }
    return entries;
}

void RunBatch(const Batch& batch)
{
    const auto link = batch.link;
    const Http::Progress progress = [link](const Sync::Speed::Type& speed) {
        link->With([&](WgtDownloader* dialog) { emit dialog->SglSpeed(QStringLiteral("下载中"), speed); });
        Sync::GlobalSpeedCalculator::Instance()->AddDownloadedSize(speed->increment);
    };
    std::expected<void, QString> result;
    {
        std::vector<FileSystem::ReservedName::Type> reserved;
        const auto entries = Entries(batch, reserved);
        if (entries)
            result = Http::Download(batch.context, *entries, progress);
        else
            result = std::unexpected(entries.error());
    }
    link->With([&](WgtDownloader* dialog) {
        if (result)
            emit dialog->SglResult(true, QString());
        else
            emit dialog->SglResult(false, result.error());
    });
    batch.context->Done();
}

} // namespace

void WgtDownloader::AskSaveFolder(const QStringList& urls)
{
    const QString start = Settings::Instance()->GetLastUsedPath();
    const QString folder = FilePicker::GetExistingDirectory(Zentiq::ModuleParent(), QStringLiteral("选择保存路径"),
                                                            start, QFileDialog::ShowDirsOnly);
    if (folder.isEmpty())
        return;
    Settings::Instance()->SetLastUsedPath(folder);
    WgtDownloader dialog(folder, urls);
    dialog.Exec();
}

WgtDownloader::WgtDownloader(const QString& folder, const QStringList& urls)
    : Dialog(Zentiq::ModuleParent(), true)
    , ui(new Ui::WgtDownloader)
    , folder(folder)
    , urls(urls)
    , link(std::make_shared<Zentiq::DialogLink>(this))
{
    ui->setupUi(this);
    context = Sync::Context::New(nullptr);

    connect(this, &WgtDownloader::SglReject, this, &QDialog::reject);
    connect(ui->btnCancel, &QToolButton::clicked, this, &WgtDownloader::Cancel);
    connect(ui->btnClose, &QToolButton::clicked, this, &WgtDownloader::Cancel);
    ui->btnOk->hide();
    connect(ui->btnOk, &QToolButton::clicked, this, &WgtDownloader::OnOpenFolder);
    ui->progressBar->setValue(0);
    connect(this, &WgtDownloader::SglSpeed, this, &WgtDownloader::OnSpeed);
    ui->stackedWidget->setCurrentIndex(kPageProgress);
    connect(this, &WgtDownloader::SglResult, this, &WgtDownloader::OnResult);
}

WgtDownloader::~WgtDownloader()
{
    link->Cut();
    // Closed another way while the batch runs (Escape): stop it rather than
    // leave it writing into a folder nobody watches. Cancelling a finished
    // batch changes nothing.
    context->Cancel();
    context->Wait();
    delete ui;
}

void WgtDownloader::Exec()
{
    context->Add(1);
    if (!TaskPool::Global().Push([batch = Batch{folder, urls, context, link}] { RunBatch(batch); })) {
        // The module's pool has stopped (the application is ending): the
        // batch ends here, failed, so Cancel and the destructor find nothing
        // left to wait for.
        LOG(WARNING) << "WgtDownloader::Exec 下载任务无法启动";
        context->Done();
        OnResult(false, QString::fromUtf8(kPoolStopped));
    }
    exec();
}

void WgtDownloader::Cancel()
{
    const auto running = context;
    MessageBox::ShowWait(this, [this, running] {
        running->Cancel();
        running->Wait();
        emit SglReject();
    });
}

void WgtDownloader::OnSpeed(const QString& state, const Sync::Speed::Type& speed)
{
    ui->labTitle->setText(state + QStringLiteral(" (%1%)").arg(speed->percent));
    ui->progressBar->setValue(speed->percent);
    ui->labFileProgress->setText(QString::fromStdString(speed->progressText));
    ui->labNetSpeed->setText(QString::fromStdString(speed->speedText));
    ui->stackedWidget->setCurrentIndex(kPageProgress);
}

void WgtDownloader::OnResult(bool ok, const QString& err)
{
    if (ok) {
        ui->labTitle->setText(QStringLiteral("下载成功 (100%)"));
        ui->stackedWidget->setCurrentIndex(kPageProgress);
        ui->btnOk->setText(QStringLiteral("打开文件夹"));
        ui->btnCancel->hide();
        ui->btnOk->show();
    } else {
        ui->labTitle->setText(QStringLiteral("下载失败"));
        ui->labMsg->setText(err);
        ui->stackedWidget->setCurrentIndex(kPageMessage);
    }
    show();
}

void WgtDownloader::OnOpenFolder()
{
    OpenLinkOrSay(this, QUrl::fromLocalFile(folder));
    accept();
}
