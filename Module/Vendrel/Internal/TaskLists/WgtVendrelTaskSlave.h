#pragma once
// The frame (task-slave) page: a searchable, paged list of the host page's
// master tasks on the left; on the right the frame jobs of the chosen master,
// a tab and a page at a time, or an overview card of it. Frame lists are
// fetched in the background; a reply counts only while it answers the
// latest request for the master still shown. Also holds the cells of its
// frame table: labels showing a frame job's fields and buttons acting on it.
#include <QHash>
#include <QLabel>
#include <QList>
#include <QToolButton>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "Model/TaskSlave.h"
#include "TmplTable.h"
#include "WgtVendrelTaskSlaveMaster.h"

namespace Ui {
class WgtVendrelTaskSlave;
}

class WgtVendrelTaskSlave : public QWidget {
    Q_OBJECT

public:
    using Row = std::shared_ptr<Model::TaskSlave>;
    using Table = TmplTable<Row>;
    using MasterList = TmplList<WgtVendrelTaskSlaveMaster, Model::TaskRender::Type>;

    // Tabs of the frame view; any other index asks for every frame job.
    enum Tab { TabTestFrame = 0, TabLightMap = 1, TabPicture = 2, TabFailure = 3, TabOverview = 4 };

    explicit WgtVendrelTaskSlave(QWidget* parent = nullptr);
    ~WgtVendrelTaskSlave() override;

    // The host's render tasks, in its order; reloads the shown master.
    void SetTasks(const QList<Model::TaskRender::Type>& tasks);
    // Shows `task`'s frames, clearing a search that would hide it.
    void SetCurrentTask(const Model::TaskRender::Type& task);

    // What a frame job is shown by: its frame number, or the light-map merge.
    static QString FrameName(const bs::FindTaskSlaveListResp_TaskInfo& slave);

    Model::TaskRender::Type CurrentTask() const { return currentMaster; }
    Table* SlaveTable() const { return slaveTable; }
    MasterList* Masters() const { return masterList; }
    // Frame-list requests sent and not yet answered (or dropped).
    int PendingRequests() const { return pending; }

signals:
    void SglReturn();

public slots:
    void SlotUpdateMasterView();
    void SlotUpdateSlaveView();
    void SlotMasterListChanged(int row);
    void SlotBtnReturn();

private:
    void RequestSlaves();
    void ApplySlaves(const bs::FindTaskSlaveListResp& reply);
    void ShowSlaves(const bs::FindTaskSlaveListResp& reply);
    // Makes `tab` current without the reload its signal asks for.
    void SetTabQuietly(int tab);
    void ShowOverview();
    void ShowConsumeRow();
    QString StatusText(pb::TaskSlaveStatus status);
    // The ids of the checked frame jobs that `take` accepts, in table order.
    QStringList CheckedSlaveIds(const std::function<bool(int status)>& take) const;
    void BatchDownload();
    void BatchRerender();
    void BatchCancel();
    void CopyTaskId();
    void OpenResultDir();
    void CopyFailureFrame();

    Ui::WgtVendrelTaskSlave* ui;
    MasterList* masterList = nullptr;
    Table* slaveTable = nullptr;
    QList<Model::TaskRender::Type> masterTasks;
    Model::TaskRender::Type currentMaster;
    QHash<int, QString> statusDescs;
    // Numbers the frame-list requests: only the latest one's reply applies.
    quint64 lastRequest = 0;
    int pending = 0;
    // Opened at a task: a frame tab without frames moves on to the next one,
    // and when none has any the first tab's reply is shown.
    bool opening = false;
    std::optional<bs::FindTaskSlaveListResp> openingFirst;

public:
    // A read-only field: transparent for the mouse so that the table gets
    // clicks and hovering.
    class Label : public QLabel, public Table::Cell {
    public:
        explicit Label(QWidget* parent = nullptr);
    };

    class FrameNumberLabel : public Label {
    public:
        using Label::Label;
        void SetData(const Row& row) override;
    };

    class StatusLabel : public Label {
    public:
        explicit StatusLabel(std::function<QString(pb::TaskSlaveStatus)> statusText, QWidget* parent = nullptr);
        void SetData(const Row& row) override;

    private:
        std::function<QString(pb::TaskSlaveStatus)> statusText;
    };

    class StartTimeLabel : public Label {
    public:
        using Label::Label;
        void SetData(const Row& row) override;
    };

    class CompletedTimeLabel : public Label {
    public:
        using Label::Label;
        void SetData(const Row& row) override;
    };

    class UseTimeLabel : public Label {
    public:
        using Label::Label;
        void SetData(const Row& row) override;
    };

    class RerenderTimeLabel : public Label {
    public:
        using Label::Label;
        void SetData(const Row& row) override;
    };

    class VirtualConsumeLabel : public Label {
    public:
        using Label::Label;
        void SetData(const Row& row) override;
    };

    class RealConsumeLabel : public Label {
    public:
        using Label::Label;
        void SetData(const Row& row) override;
    };

    // An icon-only action on the row it was last given.
    class Button : public QToolButton, public Table::Cell {
    public:
        Button(const QString& icon, QWidget* parent);
        void SetData(const Row& row) override { this->row = row; }

    protected:
        virtual void SlotClicked() = 0;
        // The frame job's and its master's ids, empty without a row.
        QString SlaveId() const;
        std::string MasterId() const;

        Row row;
    };

    class ButtonRerender : public Button {
    public:
        explicit ButtonRerender(QWidget* parent = nullptr);

    private:
        void SlotClicked() override;
    };

    class ButtonCancel : public Button {
    public:
        explicit ButtonCancel(QWidget* parent = nullptr);

    private:
        void SlotClicked() override;
    };

    class ButtonDownload : public Button {
    public:
        explicit ButtonDownload(QWidget* parent = nullptr);

    private:
        void SlotClicked() override;
    };

    class ButtonPreview : public Button {
    public:
        explicit ButtonPreview(QWidget* parent = nullptr);

    private:
        void SlotClicked() override;
    };

    class ButtonCopyOrder : public Button {
    public:
        explicit ButtonCopyOrder(QWidget* parent = nullptr);

    private:
        void SlotClicked() override;
    };
};
