/*
 * Fills the general login form with this client's name, logo, web pages and login function, and
 * ties its success and the later sign-out to the Controller.
 */
#include "Pages/login_widget.h"

#include "Common/controller.h"
#include "Common/session_settings.h"
#include "Session/sessionRe.h"

WgtOstrickLogin::WgtOstrickLogin(QWidget* parent)
    : WgtLogin(parent)
{
    // Paths starting with a slash are appended to this value, so it is expected without a trailing
    // slash.
    const QString site = sessionSettings::webSite();
    Arguments arguments;
    arguments.appName = QStringLiteral("Ostrick");
    arguments.logo = QStringLiteral(":/Image/Ostrick/LogoBanner.png");
    arguments.userNoticeUrl = site + QStringLiteral("/index/index/price#clientUserNoice");
    arguments.registerUrl = site + QStringLiteral("/member/passport/signin");
    arguments.forgetPasswordUrl = site + QStringLiteral("/member/passport/findpwd");
    arguments.webSiteUrl = site;
    arguments.priceUrl = site + QStringLiteral("/index/index/price");
    arguments.helpUrl = site;
    arguments.customerServiceUrl = sessionSettings::customerServiceUrl();
    arguments.productCode = QStringLiteral("Ostrick");
    arguments.login = &WgtOstrickLogin::login;
    SetArguments(arguments);
    connect(this, &WgtLogin::SglLoginSucceed, Controller::instance(), &Controller::SglLoginSucceed);
    // The form offers to remember nothing: signing out leaves no password in it.
    connect(Controller::instance(), &Controller::SglLogout, this, [this] { ClearPassword(); });
}

// Turns the session's bool and error text into one result: an empty value on success, otherwise
// the text the session wrote. It needs no form state.
std::expected<void, QString> WgtOstrickLogin::login(const QString& account, const QString& password)
{
    QString error;
    if (SessionRe::instance()->login(account, password, &error))
        return {};
    return std::unexpected(error);
}
