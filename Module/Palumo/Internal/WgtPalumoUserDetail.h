#pragma once
// The pop-up below the avatar: name, balance, avatar, recharge, password
// change, sign-out and the product web site. It hides when the mouse leaves.
#include <Utils/WgtUserDetail.h>

namespace Ui {
class WgtPalumoUserDetail;
}

class WgtPalumoUserDetail : public WgtUserDetail {
    Q_OBJECT

public:
    explicit WgtPalumoUserDetail(QWidget* parent);
    ~WgtPalumoUserDetail() override;

private:
    Ui::WgtPalumoUserDetail* ui;
};
