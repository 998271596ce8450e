/*
 * Shows the frame job's rerender count as a plain number, zero included.
 */
#include "WgtVendrelTaskSlave.h"

void WgtVendrelTaskSlave::RerenderTimeLabel::SetData(const Row& row)
{
    setText(QString::number(row->slave->number_of_rerender()));
}
