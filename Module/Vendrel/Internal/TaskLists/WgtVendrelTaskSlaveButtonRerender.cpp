/*
 * Asks the session to render the row's frame job again, handing it the node-type chooser as a
 * callback.
 */
#include "WgtVendrelTaskSlave.h"

#include "Session/Session.h"
#include "TaskEditor/WgtNodeTypeSelector.h"

WgtVendrelTaskSlave::ButtonRerender::ButtonRerender(QWidget* parent)
    : Button(":/Image/Vendrel/SlaveRerender.png", parent)
{
}

void WgtVendrelTaskSlave::ButtonRerender::SlotClicked()
{
    Session::Instance()->RerenderTask(MasterId(), {SlaveId()}, &WgtNodeTypeSelector::ChooseForRerender);
}
