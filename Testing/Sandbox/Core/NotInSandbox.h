#pragma once
// Web sites and pages of the products that the sandbox does not imitate
// (the product sites, the web tools, customer service, speed tests): the
// settings name them on the sandbox's own web endpoints, so that no link a
// client opens, with the session token many of them carry, leaves the
// machine.
#include <QString>

#include "HttpServer.h"

namespace Sandbox {

// "<web endpoints>/not-in-sandbox/<name>", whose page says that it is not
// part of the sandbox; the pages below it answer 404.
QString NotInSandbox(TestKit::HttpServer& web, const QString& name);

} // namespace Sandbox
