#pragma once
// A card in the frame page's list of master tasks: scene, camera and range,
// a coloured status badge, the consume and the row menu's button. The card of
// the master whose frames are shown has a green left edge.
#include <QString>
#include <QWidget>

#include "Model/TaskRender.h"

namespace Ui {
class WgtVendrelTaskSlaveMaster;
}

class WgtVendrelTaskSlaveMaster : public QWidget {
    Q_OBJECT

public:
    explicit WgtVendrelTaskSlaveMaster(QWidget* parent = nullptr);
    ~WgtVendrelTaskSlaveMaster() override;

    void SetData(const Model::TaskRender::Type& task);
    void SetSelected(bool selected);
    // The badge's colour; empty when the service's colour is not one.
    QString StatusColour() const { return statusColour; }

public slots:
    void SlotUpdateForm();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void RequestMenu();

    Ui::WgtVendrelTaskSlaveMaster* ui;
    Model::TaskRender::Type task;
    QString statusColour;
};
