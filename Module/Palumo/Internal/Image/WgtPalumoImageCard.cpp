/*
 * Fills the card's labels from one image record and draws a highlight while the pointer is over
 * it. SetImage keeps the image's id, which the delete button reads at click time; enter and leave
 * events set the hover flag and request a repaint, and the event filter on the background paints
 * the light during that repaint.
 */
#include "Image/WgtPalumoImageCard.h"

#include <QEvent>

#include "CardLook.h"
#include "ServiceText.h"
#include "Session/Session.h"
#include "ui_WgtPalumoImageCard.h"

WgtPalumoImageCard::WgtPalumoImageCard(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::WgtPalumoImageCard)
{
    ui->setupUi(this);
    // The image's name as the customer gave it, never as markup.
    ui->labTitle->setTextFormat(Qt::PlainText);
    CardLook::AddShadow(ui->wgtBackground);
    ui->wgtBackground->installEventFilter(this);
    connect(ui->btnDelete, &QToolButton::clicked, this, [this]() { Session::Instance()->DeleteImage(imageId); });
}

WgtPalumoImageCard::~WgtPalumoImageCard()
{
    delete ui;
}

void WgtPalumoImageCard::SetImage(const pb::ImageInfo& image)
{
    ui->labTitle->SetFullText(ServiceText(image.title()));
    if (image.useable()) {
        ui->labStatus->setText("可用");
        ui->btnDelete->show();
    } else {
        ui->labStatus->setText("<font color=\"red\">不可用（创建中）</font>");
        ui->btnDelete->hide();
    }
    ui->labSize->setText(QString::number(image.imagesize()) + "G");
    ui->labCreateTime->setText(StampText(image.createtime()));
    ui->labExpireTime->setText(StampText(image.expiretime()));
    imageId = image.imageid();
}

bool WgtPalumoImageCard::eventFilter(QObject* watched, QEvent* event)
{
    // Painting on the background is allowed only during its own paint event, hence the filter; the
    // base call then lets the event go on, so the background still draws itself.
    if (watched == ui->wgtBackground && event->type() == QEvent::Paint && hovered)
        CardLook::PaintHoverLight(ui->wgtBackground);
    return QWidget::eventFilter(watched, event);
}

void WgtPalumoImageCard::enterEvent(QEvent* event)
{
    hovered = true;
    ui->wgtBackground->update();
    QWidget::enterEvent(event);
}

void WgtPalumoImageCard::leaveEvent(QEvent* event)
{
    hovered = false;
    ui->wgtBackground->update();
    QWidget::leaveEvent(event);
}
