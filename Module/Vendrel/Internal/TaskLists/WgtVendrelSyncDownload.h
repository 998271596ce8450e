#pragma once
// A task's automatic result download in a table row: packages downloaded of
// the total, the service's download state, the live rate, and a menu to
// pause, continue or move the result folder. Blank for rows without a render
// part; a group row shows only its summed counts.
#include <QWidget>

#include <memory>

#include "Download/DataStub.h"
#include "Model/TaskRender.h"

class QMenu;

namespace Ui {
class WgtVendrelSyncDownload;
}

class WgtVendrelSyncDownload : public QWidget {
    Q_OBJECT

public:
    explicit WgtVendrelSyncDownload(QWidget* parent = nullptr);
    ~WgtVendrelSyncDownload() override;

    virtual void SetTask(const std::shared_ptr<Model::TaskRender>& row);

    // The operate menu of the kept task, or null without one. It has no
    // parent: the table may delete this cell while the menu runs, so its
    // actions hold a copy of the row. The caller owns it.
    QMenu* BuildOperateMenu() const;

private:
    void UpdateNetSpeed(const Download::DataStub::TaskMasterNetSpeed::Type& record);
    void UpdateFailure(const QString& masterId);
    void ShowOperateMenu();

    Ui::WgtVendrelSyncDownload* ui;
    std::shared_ptr<Model::TaskRender> task;
};
