#pragma once
// The recharge page of the product web site, opened in the module's browser
// window. The address carries the session token: it is percent-encoded and
// never logged. Tests swap the opener so that no web engine starts.
#include <QString>

#include <functional>
#include <string>

class QWidget;

namespace RechargePage {

// "https://<host>/member/account/toPage?uid=..&sessionToken=..&page=clientRecharge"
// with both values percent-encoded.
QString Url(int userId, const std::string& token);

using Opener = std::function<void(QWidget* parent, const QString& url, const QString& title)>;
// Replaces the opener; an empty one restores the modal browser window.
void SetOpener(Opener opener);
// Shows the page modally over `parent` under the title "充值".
void Open(QWidget* parent, const QString& url);

} // namespace RechargePage
