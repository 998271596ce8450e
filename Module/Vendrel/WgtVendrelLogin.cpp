#include "WgtVendrelLogin.h"

#include "Controller/Controller.h"
#include "Session/Session.h"
#include "Session/WebSite.h"

WgtVendrelLogin::WgtVendrelLogin(QWidget* parent)
    : WgtLogin(parent)
{
    Arguments arguments;
    arguments.appName = QStringLiteral("Vendrel");
    arguments.logo = QStringLiteral(":/Image/Vendrel/LogoBanner.png");
    arguments.userNoticeUrl = WebSite::Url(QStringLiteral("/price.html"));
    arguments.registerUrl = WebSite::Url(QStringLiteral("/member/account/register.html"));
    arguments.forgetPasswordUrl = WebSite::Url(QStringLiteral("/member/account/forget.html"));
    arguments.webSiteUrl = WebSite::Root();
    arguments.priceUrl = WebSite::Url(QStringLiteral("/index/price/index.html"));
    arguments.helpUrl = WebSite::Url(QStringLiteral("/index/help/index.html"));
    arguments.customerServiceUrl = WebSite::Url(QStringLiteral("/index/help/index.html?id=38"));
    arguments.productCode = QStringLiteral("Vendrel");
    arguments.login = &WgtVendrelLogin::LoginImpl;
    SetArguments(arguments);

    connect(this, &WgtLogin::SglLoginSucceed, Controller::Instance(), &Controller::SglLoginSucceed);
    // The form offers no remembered password: no way out of the account,
    // signing out or going offline, leaves one in it.
    connect(Controller::Instance(), &Controller::SglLogout, this, &WgtLogin::ClearPassword);
    connect(Controller::Instance(), &Controller::SglOffline, this, &WgtLogin::ClearPassword);
}

std::expected<void, QString> WgtVendrelLogin::LoginImpl(const QString& user, const QString& password)
{
    bs::LoginReq request;
    request.set_user(user.toStdString());
    request.set_pass(password.toStdString());
    request.set_client_type(bs::LoginReq::CLIENT);
    Session* session = Session::Instance();
    const bs::LoginResp login = session->Login(request);
    if (!login.basic().ok())
        return std::unexpected(QString::fromStdString(login.basic().msg()));

    const bs::FindRenderConfigResp config = session->FindRenderConfig();
    if (!config.basic().ok())
        return std::unexpected(QStringLiteral("获取渲染配置失败, %1").arg(QString::fromStdString(config.basic().msg())));

    session->StartSyncAsset();
    return {};
}
