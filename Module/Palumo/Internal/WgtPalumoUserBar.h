#pragma once
// The signed-in customer in the main page's title bar: recharge, nickname,
// balance and avatar; the avatar opens the user detail pop-up.
#include <QWidget>

#include <memory>

#include "struct.pb.h"

namespace Ui {
class WgtPalumoUserBar;
}
class WgtPalumoUserDetail;

class WgtPalumoUserBar : public QWidget {
    Q_OBJECT

public:
    explicit WgtPalumoUserBar(QWidget* parent);
    ~WgtPalumoUserBar() override;

    // "余额：" and the balance as printf's %g writes it.
    static QString BalanceText(float balance);

public slots:
    void SlotUserChanged(const std::shared_ptr<pb::UserInfo>& user);

private:
    void ShowDetail();

    Ui::WgtPalumoUserBar* ui;
    WgtPalumoUserDetail* detail = nullptr;
};
