#pragma once
// The signed-in customer in the main page's title bar: nick name, balance,
// avatar (downloaded in the background) and the recharge button. Hovering
// the avatar opens the user details pop-up.
#include <QByteArray>
#include <QWidget>

#include "bs_proto.pb.h"

namespace Ui {
class WgtVendrelUserBar;
}
class WgtVendrelUserDetail;

class WgtVendrelUserBar : public QWidget {
    Q_OBJECT

public:
    explicit WgtVendrelUserBar(QWidget* parent);
    ~WgtVendrelUserBar() override;

public slots:
    void SlotUserChanged(const bs::SyncAssetResp_BasicAsset_UserInfo& user);

private:
    void ShowDetail();

    Ui::WgtVendrelUserBar* ui;
    WgtVendrelUserDetail* detail;
};
