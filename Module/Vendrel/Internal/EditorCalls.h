#pragma once
// The task editor's dialogs as the analysis and task pages reach them: one
// function object each, set to the dialog's entry where it is built and
// replaced by tests. A dialog that is part of the module is the default;
// until the others are, their selectors answer "cancelled" and their row
// actions do nothing.
#include <QList>

#include <functional>
#include <memory>
#include <optional>

#include "Model/CloudAnalyseArgs.h"
#include "Model/RenderEnv.h"
#include "Model/TaskAnalysis.h"
#include "TaskEditor/WgtNodeTypeSelector.h"
#include "bs_proto.pb.h"
#include "pb.pb.h"

namespace EditorCalls {

using NodeTypes = QList<pb::UsableNodeType>;
using AnalysisTask = std::shared_ptr<Model::TaskAnalysis>;

struct Calls {
    // The render-environment selector for an app type and its usable node
    // types; empty when cancelled.
    std::function<Model::RenderEnv::Type(int appType, const NodeTypes& nodeTypes)> selectRenderEnv =
        [](int, const NodeTypes&) { return Model::RenderEnv::Type(); };
    // The cloud-analysis dialog; empty when cancelled.
    std::function<std::optional<Model::CloudAnalyseArgs>()> selectCloudArgs = [] {
        return std::optional<Model::CloudAnalyseArgs>();
    };
    // The asset files of an analysed task.
    std::function<void(const AnalysisTask&)> showAssetList = [](const AnalysisTask&) {};
    // The failure or warning dialog of an analysed task.
    std::function<void(const AnalysisTask&)> showAnalysisError = [](const AnalysisTask&) {};
    // The node-type chooser of a rerender; empty when cancelled.
    std::function<std::optional<pb::NodeType>(const bs::FindRerenderTaskConfigResp* config)> selectNodeType =
        [](const bs::FindRerenderTaskConfigResp* config) -> std::optional<pb::NodeType> {
        const std::optional<int> chosen = WgtNodeTypeSelector(*config).SelectNodeType();
        if (!chosen)
            return std::nullopt;
        return static_cast<pb::NodeType>(*chosen);
    };
};

// The module's one set of calls.
inline Calls& Get()
{
    static Calls calls;
    return calls;
}

} // namespace EditorCalls
