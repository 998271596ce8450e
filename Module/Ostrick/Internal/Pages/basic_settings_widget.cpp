/*
 * Binds the controls of the settings page to LocalSettings and to the maintenance actions behind
 * its buttons. The constructor builds the form and wires it once; each Show event then reloads the
 * download options and the toolbox switch from the store. The check boxes and radio buttons are
 * connected through clicked, which setChecked does not emit, so loading a value does not run its
 * handler. The update check, the network reset and the log upload each give Controller::showWait
 * two functions: the first does the work and returns a result, the second shows it.
 */
#include "Pages/basic_settings_widget.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QListView>
#include <QWidgetAction>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <glog/logging.h>

#include <Platform/NetworkReset.h>
#include <Utils/FilePicker.h>
#include <Utils/Logs.h>
#include <Utils/QrImage.h>
#include <Utils/ScreenFit.h>
#include <Utils/SubProcess.h>

#include "Common/controller.h"
#include "Common/fileutil.h"
#include "Common/ostrick_timing.h"
#include "Common/session_settings.h"
#include "Common/sysutil.h"
#include "Common/writable_folder.h"
#include "Logic/cache_dir_rule.h"
#include "Logic/functions.h"
#include "Logic/plugin_manager.h"
#include "Logic/settings.h"
#include "Logic/toolbox_rule.h"
#include "Pages/customer_qr_loader.h"
#include "Session/sessionRe.h"
#include "Widgets/context_menu.h"
#include "Widgets/message_dialog.h"
#include "Widgets/plugin_install_result_widget.h"
#include "Widgets/theme.h"
#include "Widgets/tool_tip.h"
#include "ui_basic_settings_widget.h"

namespace {

// The update check's result: the outcome and, after an installed package,
// the plug-in installation that followed it.
struct UpdateCheck {
    Functions::ScriptUpdate outcome = Functions::ScriptUpdate::UpToDate;
    // Stays empty unless the outcome is Installed.
    QList<PluginManager::InstallResult> installed;
};
using UpdateResult = std::expected<UpdateCheck, QString>;

// The reset's output, kept for the log and for a failure's message.
struct ResetRun {
    // Holds the error of a command that could not be built as well as that of a run that failed;
    // in the first case output is empty.
    std::expected<void, QString> exit;
    QString output;
};

using Uploaded = std::expected<void, QString>;

LocalSettings* store()
{
    return LocalSettings::instance();
}

} // namespace

BasicSettingsWidget::BasicSettingsWidget(QWidget* parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::BasicSettingsWidget>())
    , qrLoader(new CustomerQrLoader(this))
{
    // Creates the widgets behind ui, so it has to come before every other use of ui.
    ui->setupUi(this);
    // Taller than a laptop screen leaves the page: the settings scroll under
    // their title instead of pushing the main window off the screen.
    ScreenFit::ScrollWhenLow(ui->wgtSettingsContent, QStringLiteral("scrollSettingsContent"));
    ui->comboxUploadPoolSize->setView(new QListView());
    theme::applySkin(this, QStringLiteral("basic_settings_widget"));
    ui->labAppVer->setText(
        QStringLiteral("当前版本  V%1").arg(QString::fromUtf8(SessionRe::instance()->clientVersion())));
    // The service sends no QR of the official account: the picture is the
    // web site's (":/images/qr_Ostrick.jpg" only when it cannot be encoded).
    const QImage siteQr = MakeQrImage(sessionSettings::webSite(), ui->labQROstrick->maximumWidth());
    ui->labQROstrick->setPixmap(siteQr.isNull() ? QPixmap(QStringLiteral(":/images/qr_Ostrick.jpg"))
                                                : QPixmap::fromImage(siteQr));
    init();
    ui->lineEditCacheDir->setText(store()->cacheDir());
    connect(ui->btnSelectCacheDir, &QToolButton::clicked, this, &BasicSettingsWidget::chooseCacheDir);
    connect(ui->btnOpenToolbox, &QCheckBox::clicked, this, [this](bool checked) {
        // The stored flag is the inverse of the switch: switching on stores closed as false. The
        // refresh then reads the rule and the store again, so the switch shows what is in force
        // and not just the click.
        store()->setMax3dFactoryClosed(!checked);
        refreshToolboxSwitch();
    });
    connect(ui->btnUploadLog, &QToolButton::clicked, this, &BasicSettingsWidget::SlotBtnUploadLog);
    connect(qrLoader, &CustomerQrLoader::sglLoaded, this,
            [this](const QImage& image) { ui->labQRCustomer->setPixmap(QPixmap::fromImage(image)); });
}

// Defined here because deleting the unique_ptr's object needs the complete
// Ui::BasicSettingsWidget, which the header only declares.
BasicSettingsWidget::~BasicSettingsWidget() = default;

// Connects the controls and loads the three values that the Show event leaves alone: archive
// format, upload pool size and the upload verification box. These are read once, when the page is
// built.
void BasicSettingsWidget::init()
{
    // Both radio buttons share one slot that reads the resulting state, so it does not matter
    // which of them was clicked.
    connect(ui->btnPathFixed, &QRadioButton::clicked, this, &BasicSettingsWidget::savePathModeChanged);
    connect(ui->btnPathFollowCgFile, &QRadioButton::clicked, this, &BasicSettingsWidget::savePathModeChanged);
    connect(ui->btnSelectPath, &QToolButton::clicked, this, &BasicSettingsWidget::chooseSavePath);
    connect(ui->btnOpenSavePath, &QToolButton::clicked, this,
            [] { sysutil::openLocalFile(store()->defaultSavePath()); });
    connect(ui->btnAutoDown, &QCheckBox::clicked, this, [](bool checked) { store()->setAutoDownload(checked); });
    connect(ui->btnAutoOpenDir, &QCheckBox::clicked, this, [](bool checked) { store()->setAutoOpenDir(checked); });
    // Stored inverted: ticking the box stores autoCreateResultDir as false, and the Show event
    // inverts it again.
    connect(ui->btnNotCreateResultDir, &QCheckBox::clicked, this,
            [](bool checked) { store()->setAutoCreateResultDir(!checked); });
    connect(ui->btnAutoRepair, &QToolButton::clicked, this, &BasicSettingsWidget::slotPluginAutoInstall);
    connect(ui->btnManualRepair, &QToolButton::clicked, this, &BasicSettingsWidget::slotPluginInstall);
    connect(ui->btnCheckUpdate, &QToolButton::clicked, this, &BasicSettingsWidget::checkUpdate);
    connect(ui->btnNetCheck, &QToolButton::clicked, this, &BasicSettingsWidget::openSpeedTest);
    connect(ui->btnNetReset, &QToolButton::clicked, this, &BasicSettingsWidget::resetNetwork);
    connect(ui->btnClearCache, &QToolButton::clicked, this, &BasicSettingsWidget::slotClearCache);
    connect(ui->btnExeListCopy, &QToolButton::clicked, this, &BasicSettingsWidget::copyWhiteList);
    connect(ui->btnZipZip, &QRadioButton::clicked, this, &BasicSettingsWidget::zipFormatChanged);
    connect(ui->btnZip7z, &QRadioButton::clicked, this, &BasicSettingsWidget::zipFormatChanged);
    connect(ui->btnUploadVerify, &QCheckBox::clicked, this,
            [](bool checked) { store()->setCancelUploadVerify(checked); });

    // Any stored value other than "zip" is shown as 7z.
    if (store()->zipFormat() == QLatin1String("zip"))
        ui->btnZipZip->setChecked(true);
    else
        ui->btnZip7z->setChecked(true);
    // Before the change signal is connected, so that loading stores nothing.
    ui->comboxUploadPoolSize->setCurrentText(QString::number(store()->uploadPoolSize()));
    connect(ui->comboxUploadPoolSize, &QComboBox::currentTextChanged, this,
            [](const QString& text) { store()->setUploadPoolSize(text.toInt()); });
    ui->btnUploadVerify->setChecked(store()->cancelUploadVerify());
}

// Reloads the values before the base class handles the event, so the page appears with the current
// settings. All events, Show included, still reach QWidget.
bool BasicSettingsWidget::event(QEvent* event)
{
    if (event->type() == QEvent::Show) {
        // As long as no picture has been loaded, each showing of the page requests the loader's
        // address again, which gives a failed load another try.
        if (!qrLoader->loaded())
            setCustomerQRUrl(qrLoader->address().toStdString());
        ui->lineEditSavePath->setText(store()->defaultSavePath());
        // Mode 1 selects the option that follows the scene and hides the folder row; every other
        // stored value counts as the fixed path.
        const bool followScene = store()->savePathMode() == 1;
        (followScene ? ui->btnPathFollowCgFile : ui->btnPathFixed)->setChecked(true);
        ui->wgtSavePath->setVisible(!followScene);
        ui->btnAutoDown->setChecked(store()->autoDownload());
        ui->btnAutoOpenDir->setChecked(store()->autoOpenDir());
        ui->btnNotCreateResultDir->setChecked(!store()->autoCreateResultDir());
        refreshToolboxSwitch();
    }
    return QWidget::event(event);
}

void BasicSettingsWidget::setCustomerQRUrl(const std::string& address)
{
    qrLoader->request(address);
}

void BasicSettingsWidget::refreshToolboxSwitch()
{
    // A user the rule refuses sees the switch off and disabled, whatever is stored. The stored
    // choice is not touched, so it shows again once the rule allows it.
    const bool allowed = toolbox::userMayUse();
    ui->btnOpenToolbox->setChecked(allowed && !store()->max3dFactoryClosed());
    ui->btnOpenToolbox->setEnabled(allowed);
}

void BasicSettingsWidget::savePathModeChanged()
{
    const bool followScene = ui->btnPathFollowCgFile->isChecked();
    ui->wgtSavePath->setVisible(!followScene);
    // The 1 is the value the Show event compares with when it loads the mode, so both places must
    // change together.
    store()->setSavePathMode(followScene ? 1 : 0);
}

void BasicSettingsWidget::zipFormatChanged()
{
    // init compares with the same "zip" when it loads the setting. TaskZip reads the format when
    // it creates its Zipper, so a change also applies to submissions that are still waiting to be
    // packed.
    store()->setZipFormat(ui->btnZip7z->isChecked() ? QStringLiteral("7z") : QStringLiteral("zip"));
}

void BasicSettingsWidget::chooseSavePath()
{
    const QString folder =
        FilePicker::GetExistingDirectory(this, QStringLiteral("请选择默认下载路径"), store()->defaultSavePath(),
                                         QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
    // An empty path means the dialog was cancelled; field and setting stay as they are.
    if (folder.isEmpty())
        return;
    // Every result would fail to land there: the folder chosen before stays.
    if (QFileInfo(folder).isDir()) {
        if (const auto writable = writableFolder::check(folder); !writable) {
            LOG(WARNING) << "拒绝的下载目录 " << writable.error().toStdString();
            MessageDialog::showWarning(QStringLiteral("设置失败"),
                                       QStringLiteral("所选文件夹无法写入，请重新选择下载目录。\n") + writable.error());
            return;
        }
    }
    // Reached only when no refusal has returned before, so the field and the stored folder change
    // together.
    ui->lineEditSavePath->setText(folder);
    store()->setDefaultSavePath(folder);
}

void BasicSettingsWidget::chooseCacheDir()
{
    const QString folder =
        FilePicker::GetExistingDirectory(this, QStringLiteral("请选择缓存路径"), store()->cacheDir(),
                                         QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
    if (folder.isEmpty())
        return;
    // Command 2 uploads and removes what lies below the cache folder.
    if (const auto allowed = cacheDirRule::check(folder); !allowed) {
        // The log gets the rule's specific reason, while the user sees its general refusal text.
        LOG(WARNING) << "拒绝的缓存目录 " << allowed.error().toStdString();
        MessageDialog::showWarning(QStringLiteral("设置失败"), cacheDirRule::refusalText());
        return;
    }
    ui->lineEditCacheDir->setText(folder);
    store()->setCacheDir(folder);
}

void BasicSettingsWidget::slotPluginAutoInstall()
{
    // The installation runs to its end first; the widget then opens with the finished list of
    // results.
    PluginInstallResultWidget::showResults(PluginManager::instance()->autoInstallPlugin());
}

void BasicSettingsWidget::slotPluginInstall()
{
    const QString file = FilePicker::GetOpenFileName(this, QStringLiteral("请选择3dsmax.exe的位置"),
                                                     store()->lastUsePath(), QStringLiteral("3dsMax.exe(3dsmax.exe)"));
    if (file.isEmpty())
        return;
    // Stored before the installation, so the next dialog starts in this folder even if the
    // installation fails.
    store()->setLastUsePath(fileutil::dirPath(file));
    // Filled by installStartupScript and shown only when that call returns false.
    QString error;
    if (PluginManager::instance()->installStartupScript(file, error))
        MessageDialog::showInfo(QStringLiteral("安装成功"), QStringLiteral("插件安装成功，请重启3dMax后提交任务。"));
    else
        MessageDialog::showError(QStringLiteral("插件安装失败"), error);
}

void BasicSettingsWidget::checkUpdate()
{
    // The page may be gone by the time the result arrives. The guard is null then, and the signal
    // is not emitted on a destroyed widget.
    QPointer<BasicSettingsWidget> guard(this);
    Controller::instance()->showWait<UpdateResult>(
        []() -> UpdateResult {
            const auto outcome = Functions::checkScriptUpdateOutcome();
            if (!outcome)
                return std::unexpected(outcome.error());
            UpdateCheck check{*outcome, {}};
            // Only a newly installed package leads to a plug-in installation. It belongs to the
            // first function, so the wait covers both steps.
            if (check.outcome == Functions::ScriptUpdate::Installed)
                check.installed = PluginManager::instance()->autoInstallPlugin();
            return check;
        },
        [guard](UpdateResult* result) {
            // Tests the outer expected: an error here means that the check itself failed. Failed
            // plug-in installations do not arrive this way; they are entries with ok false in the
            // installed list.
            if (!*result) {
                MessageDialog::showError(QStringLiteral("检测更新失败"), result->error());
                return;
            }
            if ((*result)->outcome == Functions::ScriptUpdate::UpToDate) {
                MessageDialog::showInfo(QStringLiteral("无需更新"), QStringLiteral("当前客户端处于最新版本"));
                return;
            }
            // A plug-in that failed to install is only logged, with 0 in place of 1; the update
            // still counts as a success and the signal follows.
            for (const PluginManager::InstallResult& entry : (*result)->installed)
                LOG(INFO) << entry.productName.toStdString() << " " << entry.version.toStdString() << " "
                          << entry.folder.toStdString() << " " << (entry.ok ? 1 : 0) << " "
                          << entry.message.toStdString();
            if (guard)
                emit guard->sglUpdateSuccess();
        });
}

void BasicSettingsWidget::openSpeedTest()
{
    if (!sysutil::openUrl(sessionSettings::speedTestPage()))
        MessageDialog::showOpenUrlError();
}

QString BasicSettingsWidget::whiteListText()
{
    // The client's own programs; here they carry no ".exe".
    return QStringList{"Ostrick", "OstrickTrayDock", "osk_downloader", "osk_uploader", "osk_7z"}.join('\n');
}

void BasicSettingsWidget::copyWhiteList()
{
    sysutil::setClipboardText(whiteListText());
    ToolTip::showTip(QStringLiteral("复制成功"));
    // Returns at once and hides the tip later. With the page as context, Qt drops the call if the
    // page is destroyed first.
    QTimer::singleShot(OstrickTiming::Get().copiedTipDuration, this, [] { ToolTip::hideTip(); });
}

void BasicSettingsWidget::resetNetwork()
{
    MessageDialog::showInfo(
        QStringLiteral("重置网络"),
        QStringLiteral("重置网络是Windows的系统功能，如遇安全软件拦截，请选择允许程序所有操作，否则将重置失败。"));
    // Captured by value below, so the first function does not depend on this call's stack frame.
    const QString configured = sessionSettings::networkResetCommand();
    Controller::instance()->showWait<ResetRun>(
        [configured]() -> ResetRun {
            ResetRun run;
            // Turns the configured text into a program and its arguments. If that fails, the error
            // becomes the run's result and no process is started.
            const auto command = Platform::NetworkReset::ResetCommand(configured);
            if (!command) {
                run.exit = std::unexpected(command.error());
                return run;
            }
            // The line handler writes into the local run by reference, so Exec must deliver its
            // last line before it returns. Each line gets its own line feed here.
            run.exit = SubProcess::Exec(Sync::Context::New(), command->program, command->arguments,
                                        [&run](const QString& line) { run.output += line + '\n'; });
            return run;
        },
        [](ResetRun* run) {
            // Logged at error level for a success too, so the command's output is kept in either
            // case.
            LOG(ERROR) << "重置网络" << run->output.toStdString();
            if (run->exit) {
                MessageDialog::showInfo(QStringLiteral("重置网络"), QStringLiteral("重置完成"));
                return;
            }
            QString text = QStringLiteral("重置失败: ") + run->exit.error();
            // Output of nothing but blank lines adds nothing to the message. Otherwise the line
            // feed collected after the last line is trimmed: "a\nb\n" is appended as "\na\nb".
            if (!run->output.trimmed().isEmpty())
                text += '\n' + run->output.trimmed();
            MessageDialog::showError(QStringLiteral("重置网络"), text);
        });
}

void BasicSettingsWidget::slotClearCache()
{
    // Refuses before anything is cleared; the user has to start the clearing again once the upload
    // has ended.
    if (Functions::isUploading()) {
        MessageDialog::showWarning(QStringLiteral("清理失败"),
                                   QStringLiteral("当前有任务正在上传，请稍后再清理缓存。"));
        return;
    }
    Functions::clearCache();
    MessageDialog::showInfo(QStringLiteral("清理成功"), QStringLiteral("Ostrick缓存文件已被清空"));
}

void BasicSettingsWidget::SlotBtnUploadLog()
{
    Controller::instance()->showWait<Uploaded>(
        []() -> Uploaded {
            // The error comes as a std::string and is converted, because the result type given to
            // showWait carries a QString.
            const auto uploaded = Logs::Upload();
            if (!uploaded)
                return std::unexpected(QString::fromStdString(uploaded.error()));
            return {};
        },
        [](Uploaded* uploaded) {
            if (*uploaded)
                Controller::instance()->showError(QStringLiteral("上传日志成功"), QStringLiteral("上传成功。"));
            else
                Controller::instance()->showError(QStringLiteral("上传日志失败"), uploaded->error());
        });
}

void BasicSettingsWidget::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        // The menu and its action live only to the end of this block, so the choice has to be made
        // while run is executing.
        ContextMenu menu;
        QAction* open = ContextMenu::addButtonAction(&menu, QStringLiteral("打开安装目录"));
        connect(open, &QAction::triggered, this, [] { sysutil::openLocalFile(Functions::applicationDir()); });
        menu.run(QCursor::pos());
    }
    // Every button's press goes on to the base class, also after the menu has been shown.
    QWidget::mousePressEvent(event);
}
