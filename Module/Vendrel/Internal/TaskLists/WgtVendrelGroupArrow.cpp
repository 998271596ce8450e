/*
 * Flips the expanded flag on the shared row object, so the choice outlives this widget and is seen
 * by whoever rebuilds the rows in the callback. The click leaves the icon alone; it changes with
 * the next SetTask.
 */
#include "WgtVendrelGroupArrow.h"

#include "ui_WgtVendrelGroupArrow.h"

#include <QIcon>

WgtVendrelGroupArrow::WgtVendrelGroupArrow(const std::function<void()>& onToggled, QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::WgtVendrelGroupArrow)
    , onToggled(onToggled)
{
    ui->setupUi(this);
    connect(ui->btnArrow, &QToolButton::clicked, this, [this] {
        if (!task || !task->isGroup)
            return;
        task->expanded = !task->expanded;
        // The stored member is meant, not the constructor's parameter of the same name, which is
        // gone at click time. An empty callback is allowed; calling one would throw.
        if (this->onToggled)
            this->onToggled();
    });
}

WgtVendrelGroupArrow::~WgtVendrelGroupArrow()
{
    delete ui;
}

void WgtVendrelGroupArrow::SetTask(const std::shared_ptr<Model::TaskRender>& row)
{
    task = row;
    if (!row || !row->isGroup) {
        ui->btnArrow->hide();
        return;
    }
    ui->btnArrow->setIcon(QIcon(row->expanded ? ":/Image/Vendrel/Up.png" : ":/Image/Vendrel/Down.png"));
    ui->btnArrow->show();
}
