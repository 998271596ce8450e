#pragma once
// The module's sign-in page (page 0 of the root widget): the library's login
// form with the brand's texts and links, signing in through the session and
// forwarding each success to Controller::SglLoginSucceed.
#include <expected>

#include <QString>

#include <Utils/WgtLogin.h>

class WgtOstrickLogin : public WgtLogin {
    Q_OBJECT

public:
    explicit WgtOstrickLogin(QWidget* parent = nullptr);

    // The login callback: the session's login, its failure text unchanged.
    static std::expected<void, QString> login(const QString& account, const QString& password);
};
