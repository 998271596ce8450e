#pragma once
// The account pop-up of the main page: round avatar, nickname, member badge,
// balance, coupon numbers, the member web pages and logout. One per process,
// deleted before the application object. The avatar is fetched on the
// module's job pool; downloads of the one cache file never overlap and only
// the latest requested address may set the picture.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QImage>
#include <QPixmap>

#include "Widgets/tool_widget.h"

namespace Ui {
class UserDetailWidget;
}

class UserDetailWidget : public ToolWidget {
    Q_OBJECT

public:
    struct UserDetail {
        std::string nickname;
        std::string balance; // two decimals, fixed notation
        int vipLevel = 0;
        int rechargeTickets = 0;
        int renderTickets = 0;
        std::string avatarUrl;

        bool operator==(const UserDetail&) const = default;
    };

    static UserDetailWidget* instance();
    // Runs `hook` on the pop-up once it exists: at once, or when first asked
    // for. Made at start, its skin alone opened the settings store.
    static void whenCreated(std::function<void(UserDetailWidget*)> hook);

    void setUserDetail(const UserDetail& detail);

    // What the avatar area holds now (tests).
    QImage avatar() const { return avatarImage; }
    // Whether any avatar download has succeeded in this process.
    static bool avatarEverLoaded();

signals:
    // The user chose "退出登录"; the pop-up has hidden.
    void sglLogOut();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit UserDetailWidget(QWidget* parent = nullptr);
    ~UserDetailWidget() override;

    void showDetail(const UserDetail& detail);
    void requestAvatar(const QString& url);
    void takeAvatar(int request, const QImage& image);
    void openLink(const QString& url);

    std::unique_ptr<Ui::UserDetailWidget> ui;
    QString lastAvatarUrl;
    // What the labels show, and the badge size the background was scaled to.
    std::optional<UserDetail> shownDetail;
    QSize vipLevelBackSize;
    QPixmap vipLevelBack;
    QImage avatarImage;
};
