/*
 * Base of the row buttons. A click reaches the subclass's SlotClicked only while the last given
 * row holds a frame job, so subclasses may read row->slave without a check.
 */
#include "WgtVendrelTaskSlave.h"

#include <QIcon>

WgtVendrelTaskSlave::Button::Button(const QString& icon, QWidget* parent)
    : QToolButton(parent)
{
    setIcon(QIcon(icon));
    connect(this, &QToolButton::clicked, this, [this] {
        if (row && row->slave)
            SlotClicked();
    });
}

QString WgtVendrelTaskSlave::Button::SlaveId() const
{
    return row && row->slave ? QString::fromStdString(row->slave->task_id()) : QString();
}

std::string WgtVendrelTaskSlave::Button::MasterId() const
{
    return row && row->master ? row->master->GetTaskId().toStdString() : std::string();
}
