/*
 * Connects a page of settings and maintenance buttons to the services behind them. The download
 * controls show the values stored in DataStub and write each change back at once, so there is no
 * separate save step. Clearing the cache, resetting the network, uploading logs and repairing
 * plug-ins run behind the controller's wait box and then report in a message or a result dialog.
 * The handlers for the automatic download run on the downloader's thread, the other download
 * handlers on the page's own.
 */
#include "WgtVendrelSettings.h"

#include "ui_WgtVendrelSettings.h"

#include <QApplication>
#include <QClipboard>

#include <Platform/NetworkReset.h>
#include <Utils/Logs.h>
#include <Utils/OpenLink.h>
#include <Utils/QrImage.h>
#include <Utils/Settings.h>
#include <Utils/SubProcess.h>
#include <Utils/ToolTip.h>

#include <glog/logging.h>

#include <expected>

#include "Analysis/PluginManager.h"
#include "Analysis/WgtVendrelPluginUpdater.h"
#include "CacheCleaner.h"
#include "Controller/Controller.h"
#include "Download/DataStub.h"
#include "Download/SyncDownloader.h"
#include "Session/Session.h"
#include "Session/WebSite.h"
#include "WgtVendrelPluginFixResult.h"
#include "WgtVendrelPluginManualFix.h"

namespace {

#if defined(Q_OS_WIN)
// Appended to both program names in WhiteListText().
const char kExecutableSuffix[] = ".exe";
#else
const char kExecutableSuffix[] = "";
#endif

using Outcome = std::expected<void, QString>;

} // namespace

WgtVendrelSettings::WgtVendrelSettings(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::WgtVendrelSettings)
{
    ui->setupUi(this);
    ui->labAppVer->setText(QStringLiteral("当前版本：%1").arg(QString::fromLatin1(Session::kClientVersion)));
    // No QR comes from the service for the account and the contact: both
    // pictures are the web site's.
    const QImage siteQr = MakeQrImage(WebSite::Root(), ui->labVxQR->maximumWidth());
    // Both labels share one image, whose size comes from labVxQR alone.
    ui->labVxQR->setPixmap(QPixmap::fromImage(siteQr));
    ui->labVxQRCode->setPixmap(QPixmap::fromImage(siteQr));
    // The entries must be there before SetUpDownloadControls() selects the stored number among
    // them.
    ui->cbConcurrency->addItems({"1", "3", "5", "10", "20", "30"});
    SetUpDownloadControls();

    connect(ui->btnAutoFix, &QToolButton::clicked, this, &WgtVendrelSettings::AutoFix);
    connect(ui->btnManualFix, &QToolButton::clicked, this, [] {
        WgtVendrelPluginManualFix dialog;
        dialog.exec();
    });
    connect(ui->btnCheckUpdate, &QToolButton::clicked, this, [] { WgtVendrelPluginUpdater::Instance()->Exec(); });
    connect(ui->btnClearCache, &QToolButton::clicked, this, &WgtVendrelSettings::SlotBtnClearCache);
    connect(ui->btnNetCheck, &QToolButton::clicked, this, [this] { OpenLinkOrSay(this, WebSite::SpeedTestPage()); });
    connect(ui->btnNetReset, &QToolButton::clicked, this, &WgtVendrelSettings::SlotBtnNetReset);
    connect(ui->btnUploadLog, &QToolButton::clicked, this, &WgtVendrelSettings::SlotBtnUploadLog);
    connect(ui->btnWhiteList, &QToolButton::clicked, this, &WgtVendrelSettings::CopyWhiteList);
}

void WgtVendrelSettings::SetUpDownloadControls()
{
    // Every control gets its stored value before it is connected, so
    // building the page writes no setting.
    Download::DataStub* stub = Download::DataStub::Instance();
    // The first use of the automatic download creates it with its thread;
    // the two handlers below run queued there.
    Download::SyncDownloader* downloader = Download::SyncDownloader::Instance();

    ui->cbSyncDownload->setChecked(stub->IsEnabledSyncDownload());
    // The downloader is the context object, which is what moves the handler to its thread. It
    // captures no part of the page, because a queued call may run after the page is gone. The
    // value is stored before the downloader is told, so the new state is already in place when it
    // reacts.
    connect(ui->cbSyncDownload, &QCheckBox::clicked, downloader, [downloader](bool checked) {
        Download::DataStub::Instance()->SetEnabledSyncDownload(checked);
        downloader->SlotEnabledChanged();
    });

    // Unless the box is editable, this selects only a text that is in the list: a stored 10 is
    // found, while a stored 7 would leave the first entry showing and the setting itself
    // unchanged.
    ui->cbConcurrency->setCurrentText(QString::number(stub->GetSyncDownloadConcurrency()));
    connect(ui->cbConcurrency, &QComboBox::currentTextChanged, downloader, [downloader](const QString& text) {
        // The entries are plain numbers, so "20" becomes 20; text that is no number would become
        // 0.
        Download::DataStub::Instance()->SetSyncDownloadConcurrency(text.toInt());
        downloader->SlotConcurrencyChanged();
    });

    ui->leFixedSaveDir->selectType = PathSelectLineEdit::Folder;
    ui->leFixedSaveDir->nameFilter = QString();
    ui->leFixedSaveDir->setText(stub->GetFixedSaveDir());
    // The folder is stored whichever radio button is chosen; whether it is used is a setting of
    // its own, written below.
    connect(ui->leFixedSaveDir, &PathSelectLineEdit::SglChanged, this,
            [](const QString& path) { Download::DataStub::Instance()->SetFixedSaveDir(path); });

    if (stub->IsFixedSaveDir())
        ui->rbFixedSaveDir->setChecked(true);
    else
        ui->rbSceneSaveDir->setChecked(true);
    // One handler serves both buttons and reads rbFixedSaveDir instead of the sender. This relies
    // on the two excluding each other: a click on rbSceneSaveDir has already unchecked the other
    // when clicked arrives, so false is stored.
    for (QRadioButton* button : {ui->rbFixedSaveDir, ui->rbSceneSaveDir})
        connect(button, &QRadioButton::clicked, this,
                [this] { Download::DataStub::Instance()->SetIsFixedSaveDir(ui->rbFixedSaveDir->isChecked()); });

    ui->cbNotCreateExtraDir->setChecked(stub->IsNotCreateExtraDir());
    // The signal carries a state, not a bool: only Qt::Checked (2) stores true, while unchecked
    // (0) and partially checked (1) store false.
    connect(ui->cbNotCreateExtraDir, &QCheckBox::stateChanged, this,
            [](int state) { Download::DataStub::Instance()->SetNotCreateExtraDir(state == Qt::Checked); });
}

WgtVendrelSettings::~WgtVendrelSettings()
{
    delete ui;
}

void WgtVendrelSettings::SlotBtnClearCache()
{
    // Job folders are read on the GUI thread; the walk and the removal run
    // behind the wait box.
    const QStringList inUse = CacheCleaner::InUseFolders();
    std::int64_t removed = 0;
    // The lambda writes a local of this method through a reference, so this relies on ShowWait()
    // returning only once the work has ended. The message below then reads the final count.
    Controller::Instance()->ShowWait([&removed, inUse] { removed = CacheCleaner::Clean(inUse); });
    Controller::Instance()->ShowError(QStringLiteral("清理缓存"),
                                      QStringLiteral("已成功清理 %1").arg(CacheCleaner::SizeText(removed)));
}

void WgtVendrelSettings::SlotBtnNetReset()
{
    // Read before the work starts and copied into it, so the worker does not touch the settings.
    const QString configured = Settings::Instance()->Get(Controller::ModuleKey(), kNetworkResetCommand);
    Controller::Instance()->RunWithWait<Outcome>(
        this,
        [configured]() -> Outcome {
            // Without a usable command nothing is run. This error and one from the run itself take
            // the same way back and end in the same failure message.
            const auto command = Platform::NetworkReset::ResetCommand(configured);
            if (!command)
                return std::unexpected(command.error());
            // The command's output goes only to the log, line by line; the user sees just the
            // final outcome.
            return SubProcess::Exec(Sync::Context::New(), command->program, command->arguments,
                                    [](const QString& line) { LOG(INFO) << line.toStdString(); });
        },
        [](Outcome* outcome) {
            // The pointer is dereferenced on purpose: the expected object tells success from
            // failure, whereas the bare pointer would test true for a failure as well.
            if (*outcome)
                Controller::Instance()->ShowError(QStringLiteral("重置网络完成"),
                                                  QStringLiteral("重置完成，需要重启电脑才能生效。"));
            else
                Controller::Instance()->ShowError(QStringLiteral("重置网络失败"), outcome->error());
        });
}

void WgtVendrelSettings::SlotBtnUploadLog()
{
    using Uploaded = std::expected<void, std::string>;
    // The upload reports its error as std::string, unlike Outcome with its QString, hence the
    // separate type and the conversion before the message.
    Controller::Instance()->RunWithWait<Uploaded>(
        this, [] { return Logs::Upload(); },
        [](Uploaded* uploaded) {
            if (*uploaded)
                Controller::Instance()->ShowError(QStringLiteral("上传日志成功"), QStringLiteral("上传成功。"));
            else
                Controller::Instance()->ShowError(QStringLiteral("上传日志失败"),
                                                  QString::fromStdString(uploaded->error()));
        });
}

void WgtVendrelSettings::AutoFix()
{
    // Behind the wait box: the run may first wait for the one started with
    // the module.
    using Results = PluginManager::Results;
    Controller::Instance()->RunWithWait<Results>(
        this, [] { return PluginManager::Instance()->InstallPlugin(); },
        [](Results* results) {
            // The dialog lives on the stack and exec() blocks until it is closed, so the
            // completion ends only then. An empty result list opens it with no rows.
            WgtVendrelPluginFixResult dialog(*results);
            dialog.exec();
        });
}

// Gives two lines, the client's program and this one. With the name "TrayDock" and the suffix
// ".exe" they are "Client.exe" and "TrayDock.exe". The match is case-sensitive, and a name without
// that part gives the same line twice.
QString WgtVendrelSettings::WhiteListText()
{
    const QString name = QCoreApplication::applicationName();
    const QString suffix = QString::fromLatin1(kExecutableSuffix);
    // replace() changes the string it is called on, so it works on a copy and name keeps its value
    // for the second line.
    return QString(name).replace(QStringLiteral("TrayDock"), QStringLiteral("Client"), Qt::CaseSensitive) + suffix +
           "\n" + name + suffix;
}

void WgtVendrelSettings::CopyWhiteList()
{
    // Replaces whatever the clipboard held; the mode names the ordinary clipboard, not the mouse
    // selection some platforms keep beside it.
    QApplication::clipboard()->setText(WhiteListText(), QClipboard::Clipboard);
    ToolTip::Show(ui->btnWhiteList, QStringLiteral("已复制"), WgtTool::Below);
}
