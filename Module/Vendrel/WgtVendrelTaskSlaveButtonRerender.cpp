#include "WgtVendrelTaskSlave.h"

#include "EditorCalls.h"
#include "Session/Session.h"

WgtVendrelTaskSlave::ButtonRerender::ButtonRerender(QWidget* parent)
    : Button(":/Image/Vendrel/SlaveRerender.png", parent)
{
}

void WgtVendrelTaskSlave::ButtonRerender::SlotClicked()
{
    Session::Instance()->RerenderTask(MasterId(), {SlaveId()}, [](const bs::FindRerenderTaskConfigResp* config) {
        return EditorCalls::Get().selectNodeType(config);
    });
}
