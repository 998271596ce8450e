#pragma once
// One render environment on the render environment page: name, software
// version and versions, with edit, delete and "make default".
#include <QVariantList>
#include <QWidget>

#include "bs_proto.pb.h"

namespace Ui {
class WgtVendrelRenderEnvCard;
}

class WgtVendrelRenderEnvCard : public QWidget {
    Q_OBJECT

public:
    explicit WgtVendrelRenderEnvCard(QWidget* parent = nullptr);
    ~WgtVendrelRenderEnvCard() override;

    void SetData(const bs::FindRenderConfigResp_RenderEnv& env);
    // Where the card paints the default banner, in its own coordinates
    // (none on other cards).
    Q_INVOKABLE QVariantList PaintedPictureRects() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;

private slots:
    void SlotDelete();
    void SlotSetDefault();
    void SlotEdit();

private:
    void ShowName();

    Ui::WgtVendrelRenderEnvCard* ui;
    bool hovered = false;
    bs::FindRenderConfigResp_RenderEnv env;
};
