#pragma once
// The login page: the Utils login widget with the module's texts, links and
// sign-in callbacks; its success becomes Controller::SglLoginSucceed.
#include <Utils/WgtLogin.h>

class WgtPalumoLogin : public WgtLogin {
    Q_OBJECT

public:
    explicit WgtPalumoLogin(QWidget* parent);

protected:
    // The links follow the web site setting as it is when clicked.
    void UpdateLinks(Arguments& links) const override;

private:
    static void FillLinks(Arguments& links);
};
