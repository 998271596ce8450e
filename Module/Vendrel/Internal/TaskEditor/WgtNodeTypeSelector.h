#pragma once
// Asks on which node type a task renders, among the types the service
// offers for a rerender or a clone; the task's current type is preselected.
#include <QList>

#include <optional>

#include <Utils/Dialog.h>

#include "bs_proto.pb.h"
#include "pb.pb.h"

namespace Ui {
class WgtNodeTypeSelector;
}

class WgtNodeTypeSelector : public Dialog {
    Q_OBJECT

public:
    explicit WgtNodeTypeSelector(const bs::FindRerenderTaskConfigResp& config);
    explicit WgtNodeTypeSelector(const bs::FindTaskCloneConfigResp& config);
    ~WgtNodeTypeSelector() override;

    // Runs the dialog; the checked node type, empty when not accepted or
    // nothing is checked.
    std::optional<int> SelectNodeType();

    // The node type a rerender goes to, chosen among the service's offer;
    // empty when cancelled.
    static std::optional<pb::NodeType> ChooseForRerender(const bs::FindRerenderTaskConfigResp* config);

private:
    template <class List>
    void Build(const List& nodeTypes, int current);

    Ui::WgtNodeTypeSelector* ui;
};
