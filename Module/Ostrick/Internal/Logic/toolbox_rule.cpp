/*
 * Decides from the session's user id and assets, read anew on each call.
 */
#include "Logic/toolbox_rule.h"

#include "Session/sessionRe.h"

namespace toolbox {

bool userMayUse()
{
    SessionRe* session = SessionRe::instance();
    if (session->userId() == -1)
        return false;
    const pb::BasicAsset basic = session->basicAsset();
    // Balance 49 at level 1 is refused; either balance 50 or level 2 passes.
    return !(basic.balance() < 50 && static_cast<int>(basic.viplevel()) < 2);
}

} // namespace toolbox
