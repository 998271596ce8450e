/*
 * Builds the dialog around one copied map, taskInfo, and on OK turns the edited widgets back into
 * that map and into files in taskDir. The constructor fills the form in a fixed order: table
 * columns, stored scene values, table rows, then the tabs and columns of the application type, and
 * last the argument panel. SlotBtnOk runs the checks, merges panel, table and scene values into
 * taskInfo, writes the files and accepts. A failed step shows its error and leaves the dialog open
 * for another try. The event filter lets the two side handles change the dialog's width.
 */
#include "TaskEditor/WgtVendrelTaskArgsEditor.h"

#include "ui_WgtVendrelTaskArgsEditor.h"

#include <QDir>
#include <QFileInfo>
#include <QMouseEvent>

#include <Utils/FileSystem.h>
#include <Utils/ScreenFit.h>
#include <Utils/Settings.h>

#include <glog/logging.h>

#include "Controller/Controller.h"
#include "Model/TaskFiles.h"
#include "Session/Session.h"
#include "TaskEditor/CheckFrameRange.h"
#include "TaskEditor/WgtVendrelMaxArgs.h"
#include "TaskEditor/WgtVendrelSimpleArgs.h"

const char* const WgtVendrelTaskArgsEditor::kUnrealPanelUser = "unreal_panel_user_id";

namespace {

// The widest fixed text of the column, the auto-confirm check box, fits
// from this width on.
constexpr int kMinWidth = 570;
constexpr int kMaxWidth = 1000;

QString LocalPath(const QString& path)
{
    // replace() works in place, so it runs on a copy of the const argument: "D:\maps\a.vrmap"
    // becomes "D:/maps/a.vrmap".
    return QString(path).replace('\\', '/');
}

QVariantMap PathEntry(const QString& local, const QString& server)
{
    // Both side files, other files and light maps, use this entry form.
    return QVariantMap{{"Local", local}, {"Server", server}};
}

} // namespace

WgtVendrelTaskArgsEditor::WgtVendrelTaskArgsEditor(const QVariantMap& taskInfo, pb::AppType appType,
                                                   const QString& taskDir)
    : Dialog(Controller::Instance()->GetWidget(), false)
    , ui(new Ui::WgtVendrelTaskArgsEditor)
    , taskInfo(taskInfo)
    , appType(appType)
    , taskDir(taskDir)
{
    ui->setupUi(this);
    // On a low screen the dialog is shorter than its form: the form scrolls
    // between the title and the bottom bar, whose buttons stay in sight.
    ScreenFit::ScrollWhenLow(ui->wgtContent, "scrollContent");
    connect(ui->btnCancel, &QToolButton::clicked, this, &QDialog::reject);
    connect(ui->btnClose, &QToolButton::clicked, this, &QDialog::reject);
    connect(ui->btnOk, &QToolButton::clicked, this, &WgtVendrelTaskArgsEditor::SlotBtnOk);
    // Connected before the stored values are set below, so the exclusion also holds for loaded
    // data: if both flags are stored as true, checking the custom box second clears the default
    // one.
    connect(ui->cbDefaultTest, &QCheckBox::stateChanged, this, &WgtVendrelTaskArgsEditor::SlotTestStateChanged);
    connect(ui->cbCustomTest, &QCheckBox::stateChanged, this, &WgtVendrelTaskArgsEditor::SlotTestStateChanged);
    ui->leOtherFile->selectType = PathSelectLineEdit::Folder;
    ui->leOtherFile->nameFilter = "";
    ui->btnTipCamera->SetTip("双击表格可修改\n尺寸、帧范围、输出路径。", 2);
    ui->btnTipFrameMerge->SetTip("每帧渲染时间越短，建议一机多帧的帧数设置越多，渲染成本越低；\n\n "
                                 "若每帧渲染时间超过20分钟，建议一机1-2帧即可。",
                                 2);

    // The columns must exist before InitTable puts items into them.
    SetUpTable();

    const QVariantMap sceneInfo = taskInfo.value("SceneInfo").toMap();
    ui->cbDefaultTest->setChecked(sceneInfo.value("TestRender").toBool());
    ui->cbCustomTest->setChecked(sceneInfo.value("HasCustomTestFrames").toBool());
    ui->leCustomTest->setText(sceneInfo.value("CustomTestFrames").toString());
    ui->cbAutoConfirm->setChecked(sceneInfo.value("AutoFinalRender").toBool());
    ui->spTimeLimit->setValue(sceneInfo.value("TimeLimit").toInt());
    ui->spFrameMerge->setValue(sceneInfo.value("PictureMergerMachine").toInt());

    // isVray is still false here, as the switch below sets it, so InitTable reads the renderer
    // from taskInfo itself. The rows must be in place before the tab handler runs, because it
    // sorts them by tab.
    InitTable();

    auto addTabs = [this](const QString& second) {
        ui->tabBar->show();
        ui->tabBar->Add("相机", "", 100, QVariant());
        ui->tabBar->Add(second, "", 100, QVariant());
        // Connected once both tabs are in, so the handler cannot run on a half-built bar.
        connect(ui->tabBar, &TabBar::SglChanged, this, &WgtVendrelTaskArgsEditor::SlotTabBarChanged);
    };
    switch (appType) {
    case pb::APP_TYPE_MAX:
        // Stays false for the other application types; it later decides whether light-map paths
        // are saved and their files collected.
        isVray = sceneInfo.value("CurrentRender").toString() == "Vray";
        ui->tableWidget->setColumnHidden(5, !isVray);
        ui->tableWidget->setColumnHidden(6, !isVray);
        ui->wgtFrameMerge->hide();
        break;
    case pb::APP_TYPE_C4D:
        addTabs("层(场次)");
        // Emitted by hand to filter the rows for the first tab at once, without waiting for a
        // click.
        emit ui->tabBar->SglChanged(0);
        break;
    case pb::APP_TYPE_MYA:
        // Column 1 holds the camera choice of a layer, which only Maya rows have; column 0 then
        // names the layer.
        ui->tableWidget->setColumnHidden(1, false);
        ui->tableWidget->horizontalHeaderItem(0)->setText("层");
        break;
    case pb::APP_TYPE_BLD:
        addTabs("场景");
        // SaveTable stores which Blender tab was confirmed, so the dialog opens on that tab again.
        if (sceneInfo.value("SceneSubmit").toBool())
            ui->tabBar->SlotSetCurrent(1);
        else
            emit ui->tabBar->SglChanged(0);
        break;
    case pb::APP_TYPE_HOUDINI:
        // Hiding the size column keeps its cells: SaveTable still reads width and height from
        // them.
        ui->tableWidget->setColumnHidden(2, true);
        ui->tableWidget->horizontalHeaderItem(0)->setText("层");
        break;
    default:
        break;
    }

    WgtVendrelAppArgs* panel = MakePanel();
    panel->LoadTaskInfo(taskInfo);
    ui->layAppArgs->addWidget(panel);

    connect(ui->btnSelectAllCamera, &QToolButton::clicked, this, [this] { SetAllChecked(true); });
    connect(ui->btnUnselectAllCamera, &QToolButton::clicked, this, [this] { SetAllChecked(false); });
    connect(ui->btnTurnSelectCamera, &QToolButton::clicked, this, &WgtVendrelTaskArgsEditor::SlotTurnSelectCamera);
    ui->wgtResizeLeft->installEventFilter(this);
    ui->wgtResizeRight->installEventFilter(this);
}

WgtVendrelTaskArgsEditor::~WgtVendrelTaskArgsEditor()
{
    // The ui object is a plain struct without a parent; the widgets it points to belong to the
    // dialog.
    delete ui;
}

// The dialog is the parent of the new panel and so owns it. Types without a panel of their own get
// the base class, so the caller can always load and save through the same interface.
WgtVendrelAppArgs* WgtVendrelTaskArgsEditor::MakePanel()
{
    switch (appType) {
    case pb::APP_TYPE_MAX:
        return new WgtVendrelMaxArgs(this);
    case pb::APP_TYPE_C4D:
        return new WgtVendrelC4dArgs(this);
    case pb::APP_TYPE_MYA:
        return new WgtVendrelMayaArgs(this);
    case pb::APP_TYPE_BLD:
        return new WgtVendrelBlenderArgs(this);
    case pb::APP_TYPE_UE: {
        bool ok = false;
        // A setting that is missing or not a number clears ok. The id alone would not do, since
        // toInt() then returns 0, which could be compared as if it were a real id.
        const int user = Settings::Instance()->Get(Controller::ModuleKey(), kUnrealPanelUser).toInt(&ok);
        if (ok && user == Session::Instance()->GetUserId())
            return new WgtVendrelUeArgs(this);
        return new WgtVendrelAppArgs(this);
    }
    default:
        return new WgtVendrelAppArgs(this);
    }
}

// sender() tells which box changed, so the newly checked one wins. Unchecking the other enters
// this slot again, but with an unchecked sender, so neither branch matches and it ends there.
void WgtVendrelTaskArgsEditor::SlotTestStateChanged(int)
{
    // The two test policies exclude each other; both may be off.
    if (sender() == ui->cbCustomTest && ui->cbCustomTest->isChecked())
        ui->cbDefaultTest->setChecked(false);
    else if (sender() == ui->cbDefaultTest && ui->cbDefaultTest->isChecked())
        ui->cbCustomTest->setChecked(false);
}

void WgtVendrelTaskArgsEditor::SlotBtnOk()
{
    Controller* controller = Controller::Instance();
    const int tab = ui->tabBar->CurrentIndex();
    bool anyActive = false;
    // Stops at the first active row. Checked rows on the other tab do not count: with a checked
    // take on tab 1 and tab 0 current, the customer is asked to choose.
    for (int row = 0; row < ui->tableWidget->rowCount() && !anyActive; ++row)
        anyActive = IsRowActive(row, tab);
    if (!anyActive) {
        controller->ShowError("参数错误", "请选择需要渲染的相机/层。");
        return;
    }

    // Relies on the panel from the constructor being the first item of layAppArgs.
    auto* panel = dynamic_cast<WgtVendrelAppArgs*>(ui->layAppArgs->itemAt(0)->widget());
    // The panel writes straight into the member map, so its values are already in taskInfo when
    // the table and scene values follow.
    if (const auto saved = panel->SaveTaskInfo(taskInfo); !saved) {
        controller->ShowError("参数错误", saved.error());
        return;
    }

    if (ui->cbCustomTest->isChecked() && !CheckFrameRange(ui->leCustomTest->text().simplified())) {
        controller->ShowError("参数错误", "自定义测试帧范围设置不正确，列: 1,3,5-12 （中间用英文逗号隔开）。");
        return;
    }

    // Stays empty when no folder is given; WriteSideFile then removes the list of an earlier OK.
    QVariantList otherFiles;
    const QString otherDir = ui->leOtherFile->text();
    if (!otherDir.isEmpty()) {
        LOG(INFO) << "获取用户设置的其他文件路径 " << otherDir.toStdString();
        // The callback returns success for each file, so it never ends the walk itself. The server
        // path is derived from the path with forward slashes.
        const auto walked = FileSystem::TraverseDir(otherDir, [&otherFiles](const QFileInfo& file) {
            const QString local = LocalPath(file.absoluteFilePath());
            otherFiles << PathEntry(local, Model::TaskFiles::OtherFileServerPath(local));
            return std::expected<void, QString>();
        });
        if (!walked) {
            controller->ShowError("参数错误", "其他文件路径读取失败，" + walked.error());
            return;
        }
    }
    if (const auto written = WriteSideFile(Model::TaskFiles::kOtherFiles, otherFiles); !written) {
        controller->ShowError("参数错误", "其他文件路径收集失败，" + written.error());
        return;
    }

    // Follows the input checks and precedes the writing of taskInfo.json, which has to contain the
    // table's edits.
    SaveTable();

    // Read only now, because SaveTable sets "SceneSubmit" in this map for Blender; a copy taken
    // earlier would overwrite it.
    QVariantMap sceneInfo = taskInfo.value("SceneInfo").toMap();
    sceneInfo["TestRender"] = ui->cbDefaultTest->isChecked();
    sceneInfo["HasCustomTestFrames"] = ui->cbCustomTest->isChecked();
    sceneInfo["CustomTestFrames"] = ui->leCustomTest->text();
    sceneInfo["AutoFinalRender"] = ui->cbAutoConfirm->isChecked();
    sceneInfo["TimeLimit"] = ui->spTimeLimit->value();
    sceneInfo["PictureMergerMachine"] = ui->spFrameMerge->value();
    taskInfo["SceneInfo"] = sceneInfo;
    const auto infoWritten =
        FileSystem::WriteJsonFile(FileSystem::Join({taskDir, Model::TaskFiles::kTaskInfo}), taskInfo);
    if (!infoWritten) {
        controller->ShowError("提交失败", "任务参数记录失败，" + infoWritten.error());
        return;
    }

    if (isVray) {
        // An empty path gives an empty folder, for which CollectLightMapFiles returns no entries.
        auto folderOf = [](const QString& path) { return path.isEmpty() ? QString() : QFileInfo(path).path(); };
        QVariantList lightMaps;
        for (const QVariant& camera : taskInfo.value("AllCameras").toList()) {
            const QVariantMap map = camera.toMap();
            // The paths come from the table as just saved. Streaming a list into a list appends
            // its elements, so lightMaps stays one flat list of entries.
            lightMaps << CollectLightMapFiles(folderOf(map.value("ImFile").toString()));
            lightMaps << CollectLightMapFiles(folderOf(map.value("LcFile").toString()));
        }
        // The animation settings carry their own pair of paths beside those of the cameras.
        const QVariantMap animation = taskInfo.value("MaxVrayAnimationRender").toMap();
        lightMaps << CollectLightMapFiles(folderOf(animation.value("ImFile").toString()));
        lightMaps << CollectLightMapFiles(folderOf(animation.value("LcFile").toString()));
        if (const auto written = WriteSideFile(Model::TaskFiles::kLightMapFiles, lightMaps); !written) {
            controller->ShowError("提交失败", "任务参数记录失败，" + written.error());
            return;
        }
    }
    // Reached only after the writes above succeeded; the callers take Accepted as the sign to
    // announce the upload.
    accept();
}

std::expected<void, QString> WgtVendrelTaskArgsEditor::WriteSideFile(const QString& name,
                                                                     const QVariantList& list) const
{
    const QString path = FileSystem::Join({taskDir, name});
    if (!list.isEmpty())
        return FileSystem::WriteJsonFile(path, list);
    // The upload sends what the file lists: files the customer took out
    // since an earlier OK must not stay listed.
    if (QFileInfo(path).isFile())
        QFile::remove(path);
    return {};
}

QVariantList WgtVendrelTaskArgsEditor::CollectLightMapFiles(const QString& folder)
{
    QVariantList list;
    if (folder.isEmpty())
        return list;
    // Looks at this folder only, not below it; a folder that does not exist gives an empty list.
    const QFileInfoList files = QDir(folder).entryInfoList({"*.vrmap", "*.vrlmap"});
    for (const QFileInfo& file : files) {
        // Without a type filter the name patterns match folders too, such as one called
        // "old.vrmap".
        if (file.isDir())
            continue;
        const QString local = LocalPath(file.filePath());
        list << PathEntry(local, Model::TaskFiles::LightMapServerPath(local));
    }
    return list;
}

// Handles events of the two resize handles and passes those of other objects to the base class.
// Enter and Leave switch the cursor, a press stores the start point, and moves are measured
// against it.
bool WgtVendrelTaskArgsEditor::eventFilter(QObject* watched, QEvent* event)
{
    const bool left = watched == ui->wgtResizeLeft;
    if (!left && watched != ui->wgtResizeRight)
        return Dialog::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Enter:
        setCursor(Qt::SizeHorCursor);
        break;
    case QEvent::Leave:
        unsetCursor();
        break;
    case QEvent::MouseButtonPress:
        dragStartX = static_cast<QMouseEvent*>(event)->x();
        break;
    case QEvent::MouseButtonRelease:
        dragStartX = 0;
        break;
    case QEvent::MouseMove: {
        const int x = static_cast<QMouseEvent*>(event)->x();
        // Moving outwards widens on both sides, so the sign differs. With a press at x = 4, a move
        // to 1 on the left handle adds 3, and a move to 10 on the right handle adds 6.
        const int width = ui->wgtBackground->width() + (left ? dragStartX - x : x - dragStartX);
        // The clamp holds the width between 570 and 1000, so a drag that would give 560 stops at
        // 570.
        ui->wgtBackground->setFixedWidth(std::clamp(width, kMinWidth, kMaxWidth));
        return true;
    }
    default:
        break;
    }
    return Dialog::eventFilter(watched, event);
}
