/*
 * Shows a centred dot and text in one colour. Update() is the single place where text, colour and
 * styles change together, and Text() and Color() read back what it left.
 */
#include "Utils/WgtStatus.h"

#include <QHBoxLayout>
#include <QLabel>

WgtStatus::WgtStatus(QWidget* parent)
    : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    labDot = new QLabel(this);
    labDot->setObjectName("labDot");
    labDot->setFixedSize(8, 8);
    labText = new QLabel(this);
    labText->setObjectName("labText");
    row->addStretch();
    row->addWidget(labDot);
    row->addWidget(labText);
    row->addStretch();
    Update(QString(), QString());
}

WgtStatus::~WgtStatus() = default;

void WgtStatus::Update(const QString& text, const QString& colorName)
{
    color = QColor(colorName);
    labText->setText(text);
    // A name QColor cannot parse gives an invalid colour: the dot hides and both style sheets are
    // cleared, but the text still shows.
    labDot->setVisible(!text.isEmpty() && color.isValid());
    if (color.isValid()) {
        // Radius 4 is half the fixed 8 pixel side, so the square label appears round.
        labDot->setStyleSheet(QStringLiteral("background: %1; border-radius: 4px;").arg(color.name()));
        labText->setStyleSheet(QStringLiteral("color: %1;").arg(color.name()));
    } else {
        labDot->setStyleSheet(QString());
        labText->setStyleSheet(QString());
    }
}

QString WgtStatus::Text() const
{
    return labText->text();
}

QColor WgtStatus::Color() const
{
    return color;
}
