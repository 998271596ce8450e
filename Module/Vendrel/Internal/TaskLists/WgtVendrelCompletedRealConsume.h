#pragma once
// The charged amount of a completed or deleted row (group: the sums), with
// the discount drawn when one applies.
#include <memory>

#include "Model/TaskRender.h"
#include "TmplTable.h"
#include "WgtVendrelRealConsume.h"

class WgtVendrelCompletedRealConsume : public WgtVendrelRealConsume,
                                       public TmplTable<std::shared_ptr<Model::TaskRender>>::Cell {
    Q_OBJECT

public:
    explicit WgtVendrelCompletedRealConsume(QWidget* parent = nullptr);

    void SetData(const std::shared_ptr<Model::TaskRender>& row) override;
};
