/*
 * Cancels the one frame job of its row by handing the session a one-element id list.
 */
#include "WgtVendrelTaskSlave.h"

#include "Session/Session.h"

WgtVendrelTaskSlave::ButtonCancel::ButtonCancel(QWidget* parent)
    : Button(":/Image/Vendrel/SlaveCancel.png", parent)
{
}

void WgtVendrelTaskSlave::ButtonCancel::SlotClicked()
{
    Session::Instance()->CancelTaskSlave(MasterId(), {SlaveId()});
}
