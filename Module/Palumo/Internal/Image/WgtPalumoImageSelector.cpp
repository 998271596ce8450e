/*
 * Builds the radio buttons from a copied list and, once the dialog is accepted, maps the checked
 * one back to its record through the index stored on it.
 */
#include "Image/WgtPalumoImageSelector.h"

#include <QRadioButton>

#include "Controller.h"
#include "ServiceText.h"
#include "ui_WgtPalumoImageSelector.h"

WgtPalumoImageSelector::WgtPalumoImageSelector(const QList<pb::ImageInfo>& list, const std::string& currentImageId)
    : Dialog(Controller::Instance()->mainWidget.data(), false)
    , ui(new Ui::WgtPalumoImageSelector)
    , images(list)
{
    ui->setupUi(this);
    connect(ui->btnCancel, &QToolButton::clicked, this, &QDialog::reject);
    connect(ui->btnClose, &QToolButton::clicked, this, &QDialog::reject);
    connect(ui->btnOk, &QToolButton::clicked, this, &QDialog::accept);
    for (int i = 0; i < images.size(); ++i) {
        auto* button = new QRadioButton(ServiceText(images[i].title()), ui->scrollAreaWidgetContents);
        // No button is checked when the current id is not in the list; accepting without a choice
        // then makes Exec return nothing, just as cancelling does.
        button->setChecked(images[i].imageid() == currentImageId);
        // Position in images, which is not changed afterwards.
        button->setProperty("index", i);
        ui->scrollAreaWidgetContents->layout()->addWidget(button);
        buttons << button;
    }
}

WgtPalumoImageSelector::~WgtPalumoImageSelector()
{
    delete ui;
}

std::optional<pb::ImageInfo> WgtPalumoImageSelector::Exec()
{
    if (exec() != QDialog::Accepted)
        return std::nullopt;
    for (QRadioButton* button : buttons) {
        if (button->isChecked())
            return images.value(button->property("index").toInt());
    }
    return std::nullopt;
}
