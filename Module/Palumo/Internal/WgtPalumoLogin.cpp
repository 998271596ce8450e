/*
 * Fills the generic login form with the product's name, logo, links and sign-in callbacks.
 * Password and WeChat sign-in both end in Session::SignIn with a SignInReq and differ only in the
 * fields they set. The links are built from the service settings, once in the constructor and
 * again whenever the form asks through UpdateLinks. Success is passed on to the Controller, whose
 * logout signal in turn clears the password field.
 */
#include "WgtPalumoLogin.h"

#include <Utils/TransportFailure.h>

#include "Controller.h"
#include "ServiceSettings.h"
#include "Session/Session.h"

namespace {

// Protobuf string fields hold UTF-8 in a std::string, so text from the form is converted here
// before it goes into a request.
std::string Utf8(const QString& text)
{
    return text.toUtf8().toStdString();
}

// The page shows the service's refusal as it is; a transport failure as a
// sentence, its raw text in the log.
QString SignInFailure(const pb::SignInResp& reply)
{
    return ReadableFailure(QString::fromUtf8(reply.basic().msg().c_str()), QString::fromUtf8(kServiceRequestFailed),
                           "WgtPalumoLogin");
}

} // namespace

// Writes only the address fields, so it can refresh arguments already in use without touching the
// name, logo or callbacks.
void WgtPalumoLogin::FillLinks(Arguments& links)
{
    const QString site = ServiceSettings::WebSite();
    links.userNoticeUrl = site + "/user/account/instruction.html";
    links.registerUrl = site + "/user/account/signup.html";
    links.forgetPasswordUrl = site + "/user/account/forget.html";
    links.webSiteUrl = site;
    links.priceUrl = site + "/index/price/index.html";
    links.helpUrl = site + "/index/tutorial/index.html";
    links.customerServiceUrl = ServiceSettings::CustomerServiceUrl();
}

void WgtPalumoLogin::UpdateLinks(Arguments& links) const
{
    FillLinks(links);
}

WgtPalumoLogin::WgtPalumoLogin(QWidget* parent)
    : WgtLogin(parent)
{
    WgtLogin::Arguments arguments;
    arguments.appName = "Palumo";
    arguments.logo = ":/Image/Palumo/LogoBanner.png";
    FillLinks(arguments);
    arguments.productCode = "Palumo";
    // An empty expected means signed in; otherwise it carries the text for the form to show.
    arguments.login = [](const QString& mobile, const QString& password) -> std::expected<void, QString> {
        pb::SignInReq request;
        request.set_mobile(Utf8(mobile));
        request.set_password(Utf8(password));
        const pb::SignInResp reply = Session::Instance()->SignIn(request);
        if (reply.basic().ok())
            return {};
        return std::unexpected(SignInFailure(reply));
    };
    arguments.qrCode = [](QString& error, QString& eventKey, QString& qrcode) {
        return Session::WechatQrcode(error, eventKey, qrcode);
    };
    arguments.scanResult = [](QString& error, QString& openId, QString& url, const QString& eventKey) {
        return Session::WechatScanResult(error, openId, url, eventKey);
    };
    // The last step of the WeChat way: the openId stands in for mobile and password, which stay
    // unset. `error` is written only on failure.
    arguments.openIdLogin = [](QString& error, const QString& openId) {
        pb::SignInReq request;
        request.set_wechatopenid(Utf8(openId));
        const pb::SignInResp reply = Session::Instance()->SignIn(request);
        if (reply.basic().ok())
            return true;
        error = SignInFailure(reply);
        return false;
    };
    // Comes after every field and callback has been filled in, as the form receives them in this
    // one call.
    SetArguments(arguments);
    connect(this, &WgtLogin::SglLoginSucceed, Controller::Instance(), &Controller::SglLoginSucceed);
    // The form offers to remember nothing: signing out leaves no password in it.
    connect(Controller::Instance(), &Controller::SglLogout, this, [this]() { ClearPassword(); });
}
