/*
 * Builds the creator's three kinds of fixed-size cell from service messages. Each constructor
 * copies its message first and derives the label texts from that copy, so what is shown and what
 * Desc() returns agree. The pay and disk cells share one row layout.
 */
#include "Creator/OfferCards.h"

#include <QBoxLayout>
#include <QLabel>

#include "ServiceText.h"
#include <Utils/WgtElidedLabel.h>

namespace {

QString OneDecimal(double value)
{
    return QString::number(value, 'f', 1);
}

QLabel* AddLabel(QWidget* card, QBoxLayout* layout, const char* name, const QString& text, Qt::Alignment alignment = {})
{
    auto* label = new QLabel(text, card);
    label->setObjectName(QString::fromLatin1(name));
    if (alignment)
        label->setAlignment(alignment);
    layout->addWidget(label);
    return label;
}

QHBoxLayout* CellRow(QWidget* card)
{
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(9, 0, 9, 0);
    return row;
}

} // namespace

// With a list price of 2.5 and userdiscount 80 this gives 80 * 2.5 / 100 = 2.0; a userdiscount of
// 100 leaves the price unchanged.
float CustomerPrice(const pb::NodeTypeDesc& desc)
{
    return static_cast<float>(desc.userdiscount()) * desc.price() / 100.0f;
}

HostTypeCard::HostTypeCard(const pb::NodeTypeDesc& message, QWidget* parent)
    : QWidget(parent)
    , desc(message)
{
    setFixedSize(260, 90);
    auto* column = new QVBoxLayout(this);
    // The card holds one line of each: a longer title or description is cut.
    for (auto [name, text] : {std::pair{"labTitle", desc.title()}, std::pair{"labDesc", desc.desc()}}) {
        auto* label = new WgtElidedLabel(this);
        label->setObjectName(QString::fromLatin1(name));
        label->SetFullText(ServiceText(text));
        column->addWidget(label);
    }
    QString price = OneDecimal(CustomerPrice(desc)) + "元/时";
    // The list price is added only when it differs, as in "2.0元/时(原价2.5元/时)".
    if (desc.userdiscount() != 100)
        price += QString("(原价%1元/时)").arg(OneDecimal(desc.price()));
    AddLabel(this, column, "labPrice", price, Qt::AlignRight | Qt::AlignVCenter);
}

PayTypeCard::PayTypeCard(const pb::prepaidDesc& message, QWidget* parent)
    : QWidget(parent)
    , desc(message)
{
    setFixedSize(120, 30);
    auto* row = CellRow(this);
    // Zero hours means pay by use; otherwise whole days are shown, so 720 hours read "30天" and a
    // remainder under 24 hours is dropped.
    AddLabel(this, row, "labDesc", desc.hours() != 0 ? QString::number(desc.hours() / 24) + "天" : "按量付费");
    // The percentage becomes tenths: 85 reads "8.5折". Zero means no discount text, which is also
    // what a default-built message gives.
    const QString discount =
        desc.discount() != 0 ? OneDecimal(static_cast<float>(desc.discount()) / 10.0f) + "折" : QString();
    AddLabel(this, row, "labDiscount", discount, Qt::AlignRight | Qt::AlignVCenter);
}

SystemDiskCard::SystemDiskCard(const pb::SystemDiskSizeDesc& message, QWidget* parent)
    : QWidget(parent)
    , desc(message)
{
    setFixedSize(120, 30);
    auto* row = CellRow(this);
    AddLabel(this, row, "labDesc", QString::number(desc.size()) + "G");
    AddLabel(this, row, "labPrice", OneDecimal(desc.price()) + "元/时", Qt::AlignRight | Qt::AlignVCenter);
}
