/*
 * Turns the status into text through a callback given at construction; with an empty callback the
 * cell stays blank.
 */
#include "WgtVendrelTaskSlave.h"

WgtVendrelTaskSlave::StatusLabel::StatusLabel(std::function<QString(pb::TaskSlaveStatus)> statusText, QWidget* parent)
    : Label(parent)
    , statusText(std::move(statusText))
{
}

void WgtVendrelTaskSlave::StatusLabel::SetData(const Row& row)
{
    setText(statusText ? statusText(row->slave->task_status()) : QString());
}
