/*
 * Sets up the shared sign-in page with the product's name, logo and links, and supplies the
 * sign-in itself. A sign-in takes three steps in order, the login request, the render
 * configuration and the start of the asset sync, and the first failed request ends it with a
 * readable text. Success goes on to the controller through a signal connection, and the
 * controller's logout and offline signals come back to clear the password.
 */
#include "WgtVendrelLogin.h"

#include <Utils/TransportFailure.h>

#include "Controller/Controller.h"
#include "Session/Session.h"
#include "Session/WebSite.h"

WgtVendrelLogin::WgtVendrelLogin(QWidget* parent)
    : WgtLogin(parent)
{
    Arguments arguments;
    arguments.appName = QStringLiteral("Vendrel");
    arguments.logo = QStringLiteral(":/Image/Vendrel/LogoBanner.png");
    FillLinks(arguments);
    arguments.productCode = QStringLiteral("Vendrel");
    arguments.login = &WgtVendrelLogin::LoginImpl;
    SetArguments(arguments);

    connect(this, &WgtLogin::SglLoginSucceed, Controller::Instance(), &Controller::SglLoginSucceed);
    // The form offers no remembered password: no way out of the account,
    // signing out or going offline, leaves one in it.
    connect(Controller::Instance(), &Controller::SglLogout, this, &WgtLogin::ClearPassword);
    connect(Controller::Instance(), &Controller::SglOffline, this, &WgtLogin::ClearPassword);
}

// Used for the first set-up and again by UpdateLinks; it writes only the links, so the name, logo,
// product code and login function stay as set.
void WgtVendrelLogin::FillLinks(Arguments& links)
{
    links.userNoticeUrl = WebSite::Url(QStringLiteral("/price.html"));
    links.registerUrl = WebSite::Url(QStringLiteral("/member/account/register.html"));
    links.forgetPasswordUrl = WebSite::Url(QStringLiteral("/member/account/forget.html"));
    links.webSiteUrl = WebSite::Root();
    links.priceUrl = WebSite::Url(QStringLiteral("/index/price/index.html"));
    links.helpUrl = WebSite::Url(QStringLiteral("/index/help/index.html"));
    links.customerServiceUrl = WebSite::Url(QStringLiteral("/index/help/index.html?id=38"));
}

void WgtVendrelLogin::UpdateLinks(Arguments& links) const
{
    FillLinks(links);
}

std::expected<void, QString> WgtVendrelLogin::LoginImpl(const QString& user, const QString& password)
{
    bs::LoginReq request;
    request.set_user(user.toStdString());
    request.set_pass(password.toStdString());
    request.set_client_type(bs::LoginReq::CLIENT);
    Session* session = Session::Instance();
    const bs::LoginResp login = session->Login(request);
    const QString failed = QString::fromUtf8(kServiceRequestFailed);
    if (!login.basic().ok())
        return std::unexpected(ReadableFailure(QString::fromStdString(login.basic().msg()), failed, "WgtVendrelLogin"));

    // A failure here fails the whole sign-in although the login was accepted, so the sync is not
    // started without the configuration.
    const bs::FindRenderConfigResp config = session->FindRenderConfig();
    if (!config.basic().ok())
        return std::unexpected(
            QStringLiteral("获取渲染配置失败, %1")
                .arg(ReadableFailure(QString::fromStdString(config.basic().msg()), failed, "WgtVendrelLogin")));

    session->StartSyncAsset();
    return {};
}
