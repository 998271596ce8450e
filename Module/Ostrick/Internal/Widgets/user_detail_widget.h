#pragma once
// The account pop-up of the main page: nickname, member level, balance, the
// coupon numbers and logout. One per process; it goes with the application
// object.
#include <string>

#include <QWidget>

class QLabel;
class QToolButton;

class UserDetailWidget : public QWidget {
    Q_OBJECT

public:
    struct UserDetail {
        std::string nickname;
        std::string balance;   // two decimals, fixed notation
        int vipLevel = 0;
        int rechargeTickets = 0;
        int renderTickets = 0;
        std::string avatarUrl;
    };

    static UserDetailWidget* instance();

    void setUserDetail(const UserDetail& detail);

signals:
    // The user chose "退出登录".
    void sglLogOut();

private:
    explicit UserDetailWidget(QWidget* parent = nullptr);

    QLabel* labAvatar = nullptr;
    QLabel* labNickname = nullptr;
    QLabel* labVipLevel = nullptr;
    QLabel* labBalance = nullptr;
    QLabel* labRechargeTickets = nullptr;
    QLabel* labRenderTickets = nullptr;
    QToolButton* btnLogOut = nullptr;
};
