#pragma once

#include <QString>
#include <QWidget>

#include <expected>
#include <functional>

#include "Utils/UtilsExport.h"

class QLabel;
class QLineEdit;
class QStackedWidget;
class QTimer;
class QToolButton;

// The sign-in page of a module: banner, links, account and password form and,
// when its callbacks are given, a QR-code sign-in. Callbacks run off the GUI
// thread; SglLoginSucceed follows each successful sign-in once.
class UTILS_EXPORT WgtLogin : public QWidget {
    Q_OBJECT

public:
    using LoginCallback = std::function<std::expected<void, QString>(const QString& user, const QString& password)>;
    // out error, out event key, out QR code text
    using QrCodeCallback = std::function<bool(QString&, QString&, QString&)>;
    // out error, out open id, out url; event key
    using ScanResultCallback = std::function<bool(QString&, QString&, QString&, const QString&)>;
    // out error; open id
    using OpenIdLoginCallback = std::function<bool(QString&, const QString&)>;

    struct Arguments {
        QString appName;
        QString logo; // resource path of the banner
        QString userNoticeUrl;
        QString registerUrl;
        QString forgetPasswordUrl;
        QString webSiteUrl;
        QString priceUrl;
        QString helpUrl;
        QString customerServiceUrl;
        QString productCode;
        LoginCallback login;
        QrCodeCallback qrCode;
        ScanResultCallback scanResult;
        OpenIdLoginCallback openIdLogin;
    };

    explicit WgtLogin(QWidget* parent = nullptr);
    ~WgtLogin() override;

    // Also builds the form, the first time (or the first show does): called
    // from a subclass's constructor, the form's first styling sees the
    // subclass, which the sheets' rules name.
    void SetArguments(const Arguments& arguments);
    const Arguments& GetArguments() const;

    // True when the QR-code sign-in is offered (its three callbacks are set).
    bool HasQrLogin() const;
    QString ErrorText() const;
    bool IsBusy() const;
    // Empties the password field; the modules call it when the user signs
    // out, so the next person at the machine finds no password in the form.
    void ClearPassword();

public slots:
    // Signs in with the account and password in the form.
    void SlotLogin();
    void SlotUseAccount();
    void SlotUseQrCode();

signals:
    void SglLoginSucceed();

protected:
    // Asked at each link click with the addresses given to SetArguments: a
    // module whose web site is a setting fills them in again from it, so the
    // site set now is the one opened. By default they stay as given.
    virtual void UpdateLinks(Arguments& links) const;

    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void EnsureForm();
    void BuildForm();
    void ShowError(const QString& text);
    void SetBusy(bool busy);
    void OpenLink(QString Arguments::*link);
    void RequestQrCode();
    void PollScanResult();
    void StopQr(const QString& message);
    void SignInWithOpenId(const QString& openId, int generation);

    Arguments arguments;
    QWidget* wgtBackground = nullptr;
    QWidget* wgtLoginWrapper1 = nullptr;
    QLabel* labLogo = nullptr;
    QLabel* labAppDesc = nullptr;
    QLabel* labLoginText = nullptr;
    QToolButton* btnUseWeChat = nullptr;
    QToolButton* btnUseAccount = nullptr;
    QStackedWidget* stackedWidget = nullptr;
    QLineEdit* leUser = nullptr;
    QLineEdit* lePass = nullptr;
    QToolButton* btnShowPass = nullptr;
    QToolButton* btnLogin = nullptr;
    QToolButton* btnUserNotice = nullptr;
    QToolButton* btnRegister = nullptr;
    QToolButton* btnForgetPassword = nullptr;
    QLabel* labError = nullptr;
    QLabel* labUserIcon = nullptr;
    QLabel* labPassIcon = nullptr;
    QLabel* labQrCode = nullptr;
    QLabel* labQrTip = nullptr;
    QToolButton* btnRefreshQr = nullptr;
    QWidget* wgtButtons = nullptr;
    QTimer* pollTimer = nullptr;
    QTimer* qrDeadline = nullptr;
    QString eventKey;
    bool busy = false;
    bool polling = false;
    int qrGeneration = 0;
};
