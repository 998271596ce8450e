#pragma once
// The "消费" cell of an underway row that shows the charged amount: a task's
// or a group's, "-" for an upload.
#include <memory>

#include "Model/TaskUnderway.h"
#include "TmplTable.h"
#include "WgtVendrelRealConsume.h"

class WgtVendrelUnderwayRealConsume : public WgtVendrelRealConsume,
                                      public TmplTable<std::shared_ptr<Model::TaskUnderway>>::Cell {
    Q_OBJECT

public:
    using WgtVendrelRealConsume::WgtVendrelRealConsume;
    void SetData(const std::shared_ptr<Model::TaskUnderway>& row) override;
};
