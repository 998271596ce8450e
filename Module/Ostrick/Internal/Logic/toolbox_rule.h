#pragma once
// Who may use the 3ds Max toolbox: a signed-in user with a balance of at
// least 50 or a member level of at least 2 (gold). The toolbox page, the
// basic settings page and the local RPC server apply the same rule.
namespace toolbox {

bool userMayUse();

} // namespace toolbox
