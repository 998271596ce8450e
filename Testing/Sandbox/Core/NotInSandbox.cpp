/*
 * Registers a placeholder page on the web server and returns its address.
 */
#include "Core/NotInSandbox.h"

namespace Sandbox {

QString NotInSandbox(TestKit::HttpServer& web, const QString& name)
{
    // The name goes into the route as given and is escaped just for the page text, so it should be
    // plain path text.
    const QString path = "/not-in-sandbox/" + name;
    TestKit::HttpReply page = TestKit::HttpReply::Text(
        200, QString("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>%1</title></head>"
                     "<body><p>此网页不在沙箱中: %1</p></body></html>")
                 .arg(name.toHtmlEscaped())
                 .toUtf8());
    page.headers = {{"Content-Type", "text/html; charset=utf-8"}};
    web.Route("GET", path, page);
    return web.Url(path);
}

} // namespace Sandbox
