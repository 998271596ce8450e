// The camera and layer table of the task argument editor: one row per
// element of "RenderLayers" (Maya) or "AllCameras" (every other type), row i
// tied to element i.
#include "TaskEditor/WgtVendrelTaskArgsEditor.h"

#include "ui_WgtVendrelTaskArgsEditor.h"

#include <QHeaderView>

#include <Utils/MultipleComboBox.h>

#include "TaskEditor/WgtVendrelCameraEditor.h"

namespace {

// Set on a column-0 item: the row sits on the second tab (a Cinema 4D take
// or a Blender scene).
constexpr int kSecondTab = Qt::UserRole;
constexpr int kRowHeight = 30;
// Cut off for display only; SaveTable does not write names back, so the stored name keeps it.
const QString kTakePrefix = "take_";

// The counterpart of ParseSize: 1920 and 1080 give "1920 x 1080". Missing values give " x ", which
// is read back as 0 and 0.
QString SizeText(const QVariant& width, const QVariant& height)
{
    return QString("%1 x %2").arg(width.toString(), height.toString());
}

// Width and height of a "%1 x %2" cell; texts that are no number give 0.
std::pair<int, int> ParseSize(const QString& text)
{
    // split() returns at least one part for any text, so first() and last() are valid even for an
    // empty cell.
    const QStringList parts = text.split(" x ");
    return {parts.first().toInt(), parts.last().toInt()};
}

QString CellText(const QTableWidget* table, int row, int col)
{
    // item() returns null for a cell that was never filled; it then reads as empty text.
    const QTableWidgetItem* item = table->item(row, col);
    return item ? item->text() : QString();
}

} // namespace

// Runs before any row exists and sets what the application types share; the constructor then
// shows, hides or renames columns for a single type.
void WgtVendrelTaskArgsEditor::SetUpTable()
{
    QTableWidget* table = ui->tableWidget;
    table->setShowGrid(false);
    table->verticalHeader()->hide();
    table->setFocusPolicy(Qt::NoFocus);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->horizontalHeader()->setHighlightSections(false);
    table->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    table->setColumnCount(7);
    // One label for each of the seven columns: name with check box, a Maya layer's cameras, size,
    // frames, output path and the two light-map files.
    QStringList headers{"相机", "相机", "渲染尺寸", "帧范围", "输出路径", "发光贴图光子", "灯光缓存光子"};
    if (appType == pb::APP_TYPE_BLD)
        headers[0] = "场景(相机)";
    table->setHorizontalHeaderLabels(headers);
    table->setColumnWidth(0, 160);
    table->setColumnWidth(2, 100);
    table->setColumnWidth(3, 100);
    table->setColumnWidth(4, 260);
    connect(table, &QTableWidget::cellDoubleClicked, this, &WgtVendrelTaskArgsEditor::SlotTableDoubleClicked);
    // Hidden by default; the constructor shows column 1 for Maya and columns 5 and 6 for a V-Ray
    // scene.
    for (int col : {5, 6, 1})
        table->setColumnHidden(col, true);
}

// Adds one row per list element and skips none. SaveTable and the row editor find an element by
// its row number alone, so filtering or sorting rows here would write edits to the wrong element.
void WgtVendrelTaskArgsEditor::InitTable()
{
    QTableWidget* table = ui->tableWidget;
    ui->tabBar->setVisible(appType == pb::APP_TYPE_C4D);
    auto appendRow = [table](const QString& name, bool checked) {
        // The row count before the insert is the index of the new last row, which the caller needs
        // for the remaining cells.
        const int row = table->rowCount();
        table->insertRow(row);
        table->setRowHeight(row, kRowHeight);
        auto* item = new QTableWidgetItem(name);
        item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
        table->setItem(row, 0, item);
        return row;
    };
    // Creates an item in each of columns 2 to 6, even for empty text, because
    // SlotTableDoubleClicked sets their text without a null check.
    auto setCells = [table](int row, const QString& size, const QVariant& frames, const QVariant& output,
                            const QString& imFile, const QString& lcFile) {
        table->setItem(row, 2, new QTableWidgetItem(size));
        table->setItem(row, 3, new QTableWidgetItem(frames.toString()));
        table->setItem(row, 4, new QTableWidgetItem(output.toString()));
        table->setItem(row, 5, new QTableWidgetItem(imFile));
        table->setItem(row, 6, new QTableWidgetItem(lcFile));
    };

    if (appType == pb::APP_TYPE_MYA) {
        for (const QVariant& value : taskInfo.value("RenderLayers").toList()) {
            const QVariantMap layer = value.toMap();
            const int row = appendRow(layer.value("LayerName").toString(), layer.value("IsAct").toBool());
            auto* cameras = new MultipleComboBox(table);
            cameras->emptyText = "未选择";
            QList<std::shared_ptr<MultipleComboBox::Data>> entries;
            const QVariantList cameraList = layer.value("Cameras").toList();
            for (int j = 0; j < cameraList.size(); ++j) {
                const QVariantMap camera = cameraList[j].toMap();
                // The id is the camera's index j in "Cameras"; SaveTable looks for the same j
                // among the checked ids.
                entries << std::make_shared<MultipleComboBox::Data>(
                    MultipleComboBox::Data{j, camera.value("Name").toString(), camera.value("IsAct").toBool()});
            }
            cameras->SetData(entries);
            // The table takes ownership of the cell widget.
            table->setCellWidget(row, 1, cameras);
            setCells(row, SizeText(layer.value("RenderWidth"), layer.value("RenderHeight")), layer.value("RendFrames"),
                     layer.value("RendOutputPath"), {}, {});
        }
        return;
    }

    // The light-map files of a V-Ray camera are shown, so that an OK
    // without edits keeps them.
    const bool showLightMaps =
        appType == pb::APP_TYPE_MAX && taskInfo.value("SceneInfo").toMap().value("CurrentRender").toString() == "Vray";
    for (const QVariant& value : taskInfo.value("AllCameras").toList()) {
        const QVariantMap camera = value.toMap();
        QString name = camera.value("Name").toString();
        bool secondTab = false;
        if (appType == pb::APP_TYPE_HOUDINI) {
            // The prefix tells simulation from render nodes in the list and is part of the
            // displayed text only.
            name.prepend(camera.value("Solve").toBool() ? "[解算]" : "[渲染]");
        } else if (appType == pb::APP_TYPE_C4D && name.startsWith(kTakePrefix)) {
            // "take_Main" is shown as "Main" and goes to the second tab.
            name = name.mid(kTakePrefix.size());
            secondTab = true;
        } else if (appType == pb::APP_TYPE_BLD) {
            secondTab = camera.value("isScene").toBool();
        }
        const int row = appendRow(name, camera.value("isAct").toBool());
        // Rows without this mark return an invalid variant, which toBool() reads as false, so they
        // belong to the first tab.
        if (secondTab)
            table->item(row, 0)->setData(kSecondTab, true);
        setCells(row, SizeText(camera.value("Width"), camera.value("Height")), camera.value("RendFrames"),
                 camera.value("RendOutputPath"), showLightMaps ? camera.value("ImFile").toString() : QString(),
                 showLightMaps ? camera.value("LcFile").toString() : QString());
    }
}

// SlotBtnOk uses this to require a choice and SaveTable to store it, so both agree on which rows
// render.
bool WgtVendrelTaskArgsEditor::IsRowActive(int row, int tab) const
{
    const QTableWidgetItem* item = ui->tableWidget->item(row, 0);
    if (!item || item->checkState() != Qt::Checked)
        return false;
    // The other types have no tabs, so the check box alone decides.
    if (appType != pb::APP_TYPE_C4D && appType != pb::APP_TYPE_BLD)
        return true;
    const bool secondTab = item->data(kSecondTab).toBool();
    // A checked take counts with tab 1 current and not with tab 0; for an unmarked row it is the
    // other way round.
    return secondTab ? tab == 1 : tab == 0;
}

// Shows the rows of the chosen tab and notes which kinds exist. It relies on each row having a
// column-0 item, which InitTable creates.
void WgtVendrelTaskArgsEditor::SlotTabBarChanged(int index)
{
    QTableWidget* table = ui->tableWidget;
    bool first = false, second = false;
    for (int row = 0; row < table->rowCount(); ++row) {
        const bool secondTab = table->item(row, 0)->data(kSecondTab).toBool();
        (secondTab ? second : first) = true;
        // At index 0 the marked rows are hidden, at index 1 the unmarked ones.
        table->setRowHidden(row, secondTab ? index == 0 : index == 1);
    }
    if (first && second)
        return;
    // One kind only: its tab becomes current (which comes back here to show
    // its rows) and the bar goes.
    ui->tabBar->SlotSetCurrent(first ? 0 : 1);
    // The hidden bar keeps its current index, which IsRowActive and SaveTable still go by. With
    // takes only, it has to be 1 or no row would count as active.
    ui->tabBar->hide();
}

// Rows hidden on the other tab change too; IsRowActive keeps them out of the render choice.
void WgtVendrelTaskArgsEditor::SetAllChecked(bool checked)
{
    for (int row = 0; row < ui->tableWidget->rowCount(); ++row)
        ui->tableWidget->item(row, 0)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

void WgtVendrelTaskArgsEditor::SlotTurnSelectCamera()
{
    // Inverts hidden rows as well, like SetAllChecked.
    for (int row = 0; row < ui->tableWidget->rowCount(); ++row) {
        QTableWidgetItem* item = ui->tableWidget->item(row, 0);
        item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    }
}

// Opens the row editor whichever cell was hit. Accepted edits go back to the table cells and reach
// taskInfo in SaveTable, except for the Blender sampling values, which have no column.
void WgtVendrelTaskArgsEditor::SlotTableDoubleClicked(int row, int col)
{
    (void)col;
    QTableWidget* table = ui->tableWidget;
    CameraArgs args;
    args.name = CellText(table, row, 0);
    std::tie(args.width, args.height) = ParseSize(CellText(table, row, 2));
    args.frames = CellText(table, row, 3);
    args.outputPath = CellText(table, row, 4);
    // The row's light maps go to the row editor, which shows them.
    args.imFile = CellText(table, row, 5);
    args.lcFile = CellText(table, row, 6);
    QVariantList cameras = taskInfo.value("AllCameras").toList();
    // The sampling values are read from the camera element itself; the bound keeps the row index
    // inside the list.
    if (appType == pb::APP_TYPE_BLD && row < cameras.size()) {
        const QVariantMap camera = cameras[row].toMap();
        args.rendUsesamp = camera.value("rendUsesamp").toBool();
        args.rendThre = camera.value("rendThre").toDouble();
        args.rendMaxsamp = camera.value("rendMaxsamp").toInt();
        args.rendMinsamp = camera.value("rendMinsamp").toInt();
        args.rendTime = camera.value("rendTime").toInt();
    }

    WgtVendrelCameraEditor editor(appType, isVray, args);
    // Cancelling leaves both the cells and taskInfo as they were.
    if (editor.exec() != QDialog::Accepted)
        return;
    const CameraArgs edited = editor.GetCameraArgs();
    // Has to keep the "W x H" form with spaces around the x, since ParseSize splits on it.
    table->item(row, 2)->setText(QString("%1 x %2").arg(edited.width).arg(edited.height));
    table->item(row, 3)->setText(edited.frames);
    table->item(row, 4)->setText(edited.outputPath);
    table->item(row, 5)->setText(edited.imFile);
    table->item(row, 6)->setText(edited.lcFile);
    if (appType == pb::APP_TYPE_BLD && row < cameras.size()) {
        QVariantMap camera = cameras[row].toMap();
        camera["rendUsesamp"] = edited.rendUsesamp;
        camera["rendThre"] = edited.rendThre;
        camera["rendMaxsamp"] = edited.rendMaxsamp;
        camera["rendMinsamp"] = edited.rendMinsamp;
        camera["rendTime"] = edited.rendTime;
        cameras[row] = camera;
        // camera and cameras are copies, so the change is passed up level by level. It is stored
        // right away, and SaveTable later keeps it because it starts from this list and sets only
        // its own keys.
        taskInfo["AllCameras"] = cameras;
    }
}

// Copies the cells into the list elements with the same index. Each element is changed key by key,
// so fields the table does not show keep their values.
void WgtVendrelTaskArgsEditor::SaveTable()
{
    QTableWidget* table = ui->tableWidget;
    if (appType == pb::APP_TYPE_MYA) {
        QVariantList layers = taskInfo.value("RenderLayers").toList();
        // The second bound guards the index should the list be shorter than the table.
        for (int row = 0; row < table->rowCount() && row < layers.size(); ++row) {
            QVariantMap layer = layers[row].toMap();
            layer["IsAct"] = table->item(row, 0)->checkState() == Qt::Checked;
            const auto* box = qobject_cast<MultipleComboBox*>(table->cellWidget(row, 1));
            // A row without a combo box counts as having no camera checked.
            const QList<int> checked = box ? box->GetCheckedIds() : QList<int>();
            QVariantList cameras = layer.value("Cameras").toList();
            for (int j = 0; j < cameras.size(); ++j) {
                QVariantMap camera = cameras[j].toMap();
                // With ids 0 and 2 checked out of three cameras, the flags become true, false,
                // true.
                camera["IsAct"] = checked.contains(j);
                cameras[j] = camera;
            }
            layer["Cameras"] = cameras;
            const auto [width, height] = ParseSize(CellText(table, row, 2));
            layer["RenderWidth"] = width;
            layer["RenderHeight"] = height;
            layer["RendFrames"] = CellText(table, row, 3);
            layer["RendOutputPath"] = CellText(table, row, 4);
            layers[row] = layer;
        }
        taskInfo["RenderLayers"] = layers;
        return;
    }

    const int tab = ui->tabBar->CurrentIndex();
    QVariantList cameras = taskInfo.value("AllCameras").toList();
    for (int row = 0; row < table->rowCount() && row < cameras.size(); ++row) {
        QVariantMap camera = cameras[row].toMap();
        // Stores more than the check box: a checked row on the tab that is not current is saved as
        // inactive, so only the confirmed tab renders.
        camera["isAct"] = IsRowActive(row, tab);
        const auto [width, height] = ParseSize(CellText(table, row, 2));
        camera["Width"] = width;
        camera["Height"] = height;
        camera["RendFrames"] = CellText(table, row, 3);
        camera["RendOutputPath"] = CellText(table, row, 4);
        // For other renderers InitTable left these cells empty, and saving them would erase the
        // stored paths.
        if (isVray) {
            camera["ImFile"] = CellText(table, row, 5);
            camera["LcFile"] = CellText(table, row, 6);
        }
        cameras[row] = camera;
    }
    taskInfo["AllCameras"] = cameras;
    if (appType == pb::APP_TYPE_BLD) {
        QVariantMap sceneInfo = taskInfo.value("SceneInfo").toMap();
        // Records whether scenes (tab 1) or cameras (tab 0) were confirmed; the constructor reads
        // it to choose the opening tab.
        sceneInfo["SceneSubmit"] = tab == 1;
        taskInfo["SceneInfo"] = sceneInfo;
    }
}
