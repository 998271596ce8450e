/*
 * Shows one render configuration as a card and turns it back into a request when the customer
 * deletes it, edits it or makes it the default. setConfig() stores the data and refreshView()
 * brings it into the labels and the plug-in list, so the second has to follow the first. Deleting
 * and setting the default go to the application object, editing to the page that holds the card.
 * Hover state and the default flag steer both the button and the painting.
 */
#include "Pages/render_config_card.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QStringListModel>
#include <QTransform>

#include "Logic/settings.h"
#include "Pages/render_config_widget.h"
#include "application/application.h"
#include "ui_render_config_card.h"

namespace {

// Plug-in version names longer than the list are cut by the view: whole in
// the tool tip.
class VersionNames : public QStringListModel {
public:
    using QStringListModel::QStringListModel;
    // The tool tip role is answered with the display text, so the two cannot differ.
    QVariant data(const QModelIndex& index, int role) const override
    {
        return QStringListModel::data(index, role == Qt::ToolTipRole ? Qt::DisplayRole : role);
    }
};

// The "默认" ribbon: a band across the card's top-left corner, in the
// coordinates of the turned painter.
const QRect kRibbon(0, 0, 96, 23);

// The shift happens along the turned axes, as each call acts on the coordinates set up before it.
// The middle of the band's upper edge (48, 0) moves to (0, 3) and is then turned to about (2.1,
// 2.1), 3 px from the corner on the diagonal. The left end lands near (-32, 36), outside the card,
// which is why the ribbon needs a clip.
QTransform ribbonTurn()
{
    QTransform turn;
    turn.rotate(-45);
    turn.translate(-48, 3);
    return turn;
}

// Used for measuring as well as drawing; with two different fonts the word would not be centred.
QFont ribbonFont()
{
    QFont font(QStringLiteral("Alibaba PuHuiTi 2.0 55 Regular"));
    font.setPixelSize(11);
    return font;
}

// The band narrows towards the corner: the word sits centred on its
// baseline 2 px above the band's outer edge, where the card is wide enough
// for it (centred across the band its ends run past the card's edges).
QPointF ribbonBaseline(const QString& word)
{
    const QFontMetricsF metrics(ribbonFont());
    // A word 22 px wide starts at (96 - 22) / 2 = 37. QRect::bottom() is 22 for a height of 23,
    // hence the + 1, and the baseline ends up at 21.
    return {kRibbon.left() + (kRibbon.width() - metrics.horizontalAdvance(word)) / 2, kRibbon.bottom() + 1 - 2.0};
}

const QString kRibbonWord = QStringLiteral("默认");

} // namespace

RenderConfigCard::RenderConfigCard(QWidget* parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::RenderConfigCard>())
    , model(new VersionNames(this))
{
    ui->setupUi(this);
    ui->listPlugin->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ui->listPlugin->setSelectionMode(QAbstractItemView::NoSelection);
    ui->listPlugin->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ui->listPlugin->setModel(model);
    ui->defaultButton->hide();
    // The id is read at the click, so the buttons follow whatever setConfig() stored last.
    connect(ui->btnDelete, &QToolButton::clicked, this, [this] {
        if (Application* application = Application::instance())
            application->slotDeleteRenderConfig(data.id);
    });
    connect(ui->defaultButton, &QPushButton::clicked, this, [this] {
        if (Application* application = Application::instance())
            application->slotModifyRenderConfig(data.id, createConfig(true));
    });
    connect(ui->btnEdit, &QPushButton::clicked, this, &RenderConfigCard::editConfig);
    refreshView();
}

RenderConfigCard::~RenderConfigCard() = default;

// Changes no widget and requests no repaint.
void RenderConfigCard::setConfig(SessionRe::RenderConfig config)
{
    data = std::move(config);
}

void RenderConfigCard::refreshView()
{
    ui->labName->SetFullText(data.name);
    ui->labSoftName->setText(SessionRe::instance()->softwareName(data.softwareId));
    QStringList names;
    for (const SessionRe::PluginVersion& version : data.plugins)
        names << version.name;
    model->setStringList(names);
}

// Builds the request from the stored data, with plug-ins reduced to their version ids. The default
// flag comes from the caller, so the default button can ask for true while an edit keeps the
// present value.
SessionRe::CreateConfig RenderConfigCard::createConfig(bool isDefault) const
{
    SessionRe::CreateConfig config;
    config.name = data.name;
    config.softwareType = data.softwareType;
    config.softwareId = data.softwareId;
    for (const SessionRe::PluginVersion& version : data.plugins)
        config.plugins << version.id;
    config.isDefault = isDefault;
    return config;
}

void RenderConfigCard::editConfig()
{
    isHovered = false;
    if (ui->defaultButton->isVisible())
        ui->defaultButton->hide();
    // Climbs the parents because the card need not be a direct child of the page. If no such page
    // is found, nothing happens.
    for (QWidget* widget = parentWidget(); widget; widget = widget->parentWidget()) {
        if (auto* page = qobject_cast<RenderConfigWidget*>(widget)) {
            page->slotModifyRenderConfig(data.id, createConfig(data.isDefault));
            return;
        }
    }
}

void RenderConfigCard::enterEvent(QEvent* event)
{
    isHovered = true;
    // The card that is already the default never offers the button.
    if (!data.isDefault && ui->defaultButton->isHidden())
        ui->defaultButton->show();
    update();
    QWidget::enterEvent(event);
}

void RenderConfigCard::leaveEvent(QEvent* event)
{
    // The hover look ends only when the pointer has really left the inner area. Its geometry is in
    // card coordinates, so the global cursor position is mapped first.
    if (!ui->wgBack->geometry().contains(mapFromGlobal(QCursor::pos()))) {
        isHovered = false;
        if (ui->defaultButton->isVisible())
            ui->defaultButton->hide();
        update();
    }
    QWidget::leaveEvent(event);
}

// Describes the ribbon's word with the same helpers that paintEvent() draws with, so a change to
// them reaches both. Empty when the card has no ribbon.
QVariantList RenderConfigCard::paintedTexts() const
{
    if (!data.isDefault)
        return {};
    QPainterPath card;
    card.addRoundedRect(rect(), 16, 16);
    return {QVariantMap{{"text", kRibbonWord},
                        {"font", ribbonFont()},
                        {"baseline", ribbonBaseline(kRibbonWord)},
                        {"transform", ribbonTurn()},
                        {"clip", card.toFillPolygon()}}};
}

void RenderConfigCard::paintEvent(QPaintEvent* event)
{
    const bool dark = LocalSettings::instance()->skin() == 1;
    const QColor background =
        dark ? QColor(isHovered ? "#383C45" : "#232730") : QColor(isHovered ? "#F2F8FF" : "#FFFFFF");
    const QColor separator(dark ? "#3A3F52" : "#E6EAF0");
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(rect(), 16, 16);
    painter.fillPath(card, background);
    // The fills ignore the pen; the ribbon's word is what gets drawn in this colour.
    painter.setPen(QPen(QColor("#E6EAF0"), 1));
    const int top = 15; // the card layout's top margin above wgBack
    // The y() of a part counts from wgBack, so a part at 40 gets its line at 55 on the card.
    for (QWidget* part : {ui->widget_2, ui->widget_3})
        painter.fillRect(QRect(0, part->y() + top, width(), 1), separator);
    if (data.isDefault) {
        // The clip is set before the turn, since a path is read in the painter's current
        // coordinates and would otherwise be rotated along with the ribbon.
        painter.setClipPath(card);
        painter.setTransform(ribbonTurn());
        // QRect::bottomRight() is (95, 22), one pixel short of the true corner (96, 23).
        QLinearGradient gradient(kRibbon.topLeft(), kRibbon.bottomRight() + QPoint(1, 1));
        gradient.setColorAt(0, QColor("#4390F4"));
        gradient.setColorAt(1, QColor("#4BBDFD"));
        painter.fillRect(kRibbon, gradient);
        painter.setFont(ribbonFont());
        painter.drawText(ribbonBaseline(kRibbonWord), kRibbonWord);
    }
    // Ends this painter before the base class handles the same event, so that two painters are
    // never active on the card.
    painter.end();
    QWidget::paintEvent(event);
}
