#pragma once
// The "解析提交" page: scene files dropped on the main page or picked here
// become local analyses, the "云解析" button starts cloud analyses, and the
// service's cloud analyses come in as fetched rows. It lists them all with
// state, progress and row actions, and submits checked analysed rows in a
// batch. The list lives in memory only.
#include <QLabel>
#include <QList>
#include <QStringList>
#include <QWidget>

#include <memory>

#include <Utils/WgtElidedLabel.h>
#include <Utils/WgtStatus.h>

#include "Model/TaskAnalysis.h"
#include "TmplTable.h"
#include "bs_proto.pb.h"

class QToolButton;

namespace Ui {
class WgtVendrelAnalysis;
}

class WgtVendrelAnalysis : public QWidget {
    Q_OBJECT

public:
    using Table = TmplTable<Model::TaskAnalysis::Type>;

    // Column "文件名称": the name, "[云]" before it for cloud rows.
    class FileNameLabel : public WgtElidedLabel, public Table::Cell {
    public:
        FileNameLabel();
        void SetData(const Model::TaskAnalysis::Type& task) override;
    };
    // Column "状态".
    class StatusWidget : public WgtStatus, public Table::Cell {
    public:
        StatusWidget();
        void SetData(const Model::TaskAnalysis::Type& task) override;
    };
    // Column "开始时间": local time, "-" when unknown.
    class CreateTimeLabel : public QLabel, public Table::Cell {
    public:
        CreateTimeLabel();
        void SetData(const Model::TaskAnalysis::Type& task) override;
    };

    explicit WgtVendrelAnalysis(QWidget* parent = nullptr);
    ~WgtVendrelAnalysis() override;

    // Starts the local analysis of scene files (full paths).
    void Submit(const QStringList& files);

    const QList<Model::TaskAnalysis::Type>& Tasks() const { return tasks; }
    Table* TaskTable() const { return table; }

public slots:
    void SlotTaskChanged(QList<std::shared_ptr<bs::SyncAssetResp_TaskAsset_TaskInfo>> records);
    void SlotUpdateForm();
    void SlotTableCheckStateChanged();
    void SlotUseCloudAnalysis();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void SubmitGroup(int appType, const QStringList& paths);
    void BatchUpload();
    void SelectSceneFiles();
    // Puts a new task first, queues its analysis and shows it.
    void AddFirst(const Model::TaskAnalysis::Type& task);
    // Moves the app-type filter to `appType` unless it shows all types.
    static void FollowAppType(int appType);

    QToolButton* btnUseCloud;
    Ui::WgtVendrelAnalysis* ui;
    Table* table = nullptr;
    QList<Model::TaskAnalysis::Type> tasks;
};
