#pragma once
// The fold arrow of a group row: a click opens or closes the group and lets
// the page rebuild its rows. Blank for every other row.
#include <QWidget>

#include <functional>
#include <memory>

#include "Model/TaskRender.h"

namespace Ui {
class WgtVendrelGroupArrow;
}

class WgtVendrelGroupArrow : public QWidget {
    Q_OBJECT

public:
    WgtVendrelGroupArrow(const std::function<void()>& onToggled, QWidget* parent = nullptr);
    ~WgtVendrelGroupArrow() override;

    void SetTask(const std::shared_ptr<Model::TaskRender>& row);

private:
    Ui::WgtVendrelGroupArrow* ui;
    std::function<void()> onToggled;
    std::shared_ptr<Model::TaskRender> task;
};
