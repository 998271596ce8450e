/*
 * Keeps a group of radio buttons in step with the stored skin. showAt checks the button of the
 * current skin before the pop-up appears; a click then runs slotSkinChange, which passes the
 * checked button's skin to theme::setSkin.
 */
#include "Widgets/skin_change_widget.h"

#include "Common/controller.h"
#include "Widgets/theme.h"
#include "ui_skin_change_widget.h"

SkinChangeWidget::SkinChangeWidget(QWidget* parent)
    : ToolWidget(parent, 16)
    , ui(std::make_unique<Ui::SkinChangeWidget>())
{
    ui->setupUi(this);
    theme::applySkin(this, QStringLiteral("skin_change_widget"));
    for (QRadioButton* button : {ui->btnNormal, ui->btnDark, ui->btnFresh})
        connect(button, &QRadioButton::clicked, this, &SkinChangeWidget::slotSkinChange);
}

SkinChangeWidget::~SkinChangeWidget() = default;

void SkinChangeWidget::showAt(int x, int y)
{
    // setChecked emits no clicked signal, so this does not run slotSkinChange.
    switch (theme::currentSkin()) {
    case theme::kDarkSkin:
        ui->btnDark->setChecked(true);
        break;
    case theme::kFreshSkin:
        ui->btnFresh->setChecked(true);
        break;
    // Any number other than kDarkSkin and kFreshSkin shows as the normal skin.
    default:
        ui->btnNormal->setChecked(true);
        break;
    }
    ui::showWidgetAt(this, x, y);
}

void SkinChangeWidget::slotSkinChange()
{
    if (ui->btnDark->isChecked())
        theme::setSkin(theme::kDarkSkin);
    else if (ui->btnFresh->isChecked())
        theme::setSkin(theme::kFreshSkin);
    else
        theme::setSkin(theme::kDefaultSkin);
}
