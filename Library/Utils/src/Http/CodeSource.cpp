#include "Utils/Http.h"

#include <QHostAddress>
#include <QUrl>

namespace Http {
namespace {

bool LoopbackHost(const QString& host)
{
    return host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 || QHostAddress(host).isLoopback();
}

} // namespace

std::expected<void, QString> CheckCodeSource(const QString& url)
{
    // Strict, as the transfers parse it: a text that could be read as
    // another host never passes as loopback.
    const QUrl parsed(url, QUrl::StrictMode);
    const QString where = parsed.toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo);
    const QString scheme = parsed.scheme().toLower();
    if (!parsed.isValid() || parsed.host().isEmpty() || (scheme != "http" && scheme != "https"))
        return std::unexpected(QStringLiteral("无效的下载地址: ") + where);
    if (scheme == "https")
        return {};
    if (LoopbackHost(parsed.host()) && parsed.userInfo().isEmpty())
        return {};
    return std::unexpected(QStringLiteral("拒绝非https地址, 安装的代码只从https下载: ") + where);
}

} // namespace Http
