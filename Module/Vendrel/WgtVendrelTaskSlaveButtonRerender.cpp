/*
 * Asks the session to render the row's one frame job again. The callback shows a node-type
 * selector built from the received config and returns the choice, or nullopt when none was made.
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
    Session::Instance()->RerenderTask(MasterId(), {SlaveId()}, [](const bs::FindRerenderTaskConfigResp* config) {
        WgtNodeTypeSelector selector(*config);
        const std::optional<int> chosen = selector.SelectNodeType();
        return chosen ? std::optional(static_cast<pb::NodeType>(*chosen)) : std::nullopt;
    });
}
