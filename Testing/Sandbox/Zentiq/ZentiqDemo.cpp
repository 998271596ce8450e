/*
 * Serves a small web gallery from the sandbox's web server: generated PNGs, each on its own route,
 * and an HTML page that shows them. Start registers the pictures first, because the page is built
 * from their URLs, then publishes the page's address in the settings. In the browser, a button
 * passes its URLs to the host through TrayDock.invokeMethod, and the host's answer replaces the
 * status text.
 */
#include "Zentiq/ZentiqDemo.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QStringList>

namespace Sandbox {
namespace {

QByteArray Picture(int hue)
{
    QImage image(320, 200, QImage::Format_RGB32);
    // Both ramps stay within HSV limits: x / 4 adds at most 79 to the hue, wrapped at 360, and 120
    // + y / 2 peaks at 219, below the 255 maximum.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixelColor(x, y, QColor::fromHsv((hue + x / 4) % 360, 120 + y / 2, 230));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The format must be named, since a buffer has no file suffix to infer it from.
    image.save(&buffer, "PNG");
    return bytes;
}

// The page: a gallery; each button asks the host to save its picture, the
// last one all of them.
QByteArray Page(const QStringList& urls)
{
    QString cards;
    QStringList quoted;
    for (int i = 0; i < urls.size(); ++i) {
        // Single quotes, because the list lands inside a double-quoted onclick attribute.
        quoted << "'" + urls[i] + "'";
        cards += QString("<div class='card'><img src='%1'><button onclick=\"save(['%1'])\">下载</button></div>")
                     .arg(urls[i]);
    }
    // Both values go into one arg call, so a percent sequence inside a URL is not taken for a
    // placeholder.
    return QString("<!DOCTYPE html><html><head><meta charset='utf-8'><title>Zentiq 演示</title><style>"
                   "body{font-family:sans-serif;background:#F4F7FB;margin:24px;color:#1F2D3D}"
                   ".card{display:inline-block;margin:8px;padding:8px;background:white;border-radius:8px;"
                   "box-shadow:0 1px 4px #0002;text-align:center}.card img{width:240px;display:block;margin-bottom:6px}"
                   "button{background:#0E67E6;color:white;border:0;border-radius:4px;padding:6px 16px}"
                   "</style></head><body><h1>Zentiq 演示</h1><p id='state'>生成结果</p>%1"
                   "<p><button id='all' onclick=\"save([%2])\">全部下载</button></p><script>"
                   "function save(urls){TrayDock.invokeMethod.apply(null,['download'].concat(urls).concat(["
                   "function(taken){document.getElementById('state').textContent=taken?'已交给客户端下载':'"
                   "客户端拒绝了下载';}]));}"
                   "</script></body></html>")
        .arg(cards, quoted.join(","))
        .toUtf8();
}

} // namespace

std::expected<void, QString> ZentiqDemo::Start(Context& context)
{
    QStringList urls;
    const char* names[] = {"海边日落.png", "未来城市.png", "森林小屋.png"};
    for (int i = 0; i < 3; ++i) {
        const QString path = QString("/zentiq/results/%1").arg(names[i]);
        // Start hues 0, 110 and 220 each span 80 degrees, so the pictures' colours don't overlap.
        TestKit::HttpReply picture{200, {{"Content-Type", "image/png"}}, Picture(i * 110)};
        context.web->Route("GET", path, picture);
        urls << context.web->Url(path);
    }
    TestKit::HttpReply page = TestKit::HttpReply::Text(200, Page(urls));
    // Replaces the whole header list of the text reply, so the page is declared as HTML.
    page.headers = {{"Content-Type", "text/html; charset=utf-8"}};
    context.web->Route("GET", "/zentiq/", page);
    context.settings.Set("Zentiq", "PageUrl", context.web->Url("/zentiq/"));
    return {};
}

} // namespace Sandbox
