#pragma once
// The customer's choice for a local analysis: the DCC executable that
// analyses the scene, and the render environment, project group and node type
// written into the task folder afterwards.
#include <QString>

#include <memory>

namespace Model {

struct RenderEnv {
    using Type = std::shared_ptr<RenderEnv>;

    QString executable;
    int renderEnvId = -1;
    int projectGroupId = -1;
    int nodeType = 0;
};

} // namespace Model
