/*
 * Shows one saved render configuration as a card and passes the user's actions on: delete and
 * make-default go to the Application, edit goes to the enclosing RenderConfigWidget. setConfig
 * stores the configuration and refreshView copies it into the labels and the plug-in list, while
 * the buttons and paintEvent read the stored data when they run. The enter and leave events keep a
 * hover flag that picks the background colour and reveals the default button.
 */
#include "Widgets/render_config_card.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QStringListModel>

#include "Logic/settings.h"
#include "Pages/render_config_widget.h"
#include "application/application.h"
#include "ui_render_config_card.h"

RenderConfigCard::RenderConfigCard(QWidget* parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::RenderConfigCard>())
    , model(new QStringListModel(this))
{
    ui->setupUi(this);
    ui->listPlugin->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ui->listPlugin->setSelectionMode(QAbstractItemView::NoSelection);
    ui->listPlugin->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ui->listPlugin->setModel(model);
    ui->defaultButton->hide();
    // The id is read at the click, so the button acts on the configuration set last. Without an
    // Application instance the click does nothing.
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

// Stores the data only: call refreshView afterwards, or the labels and the plug-in list keep
// showing the previous configuration.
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

// Rebuilds the form the service calls take: plug-in versions shrink to their ids in the same
// order. The default mark comes from the caller, so the default button can pass true while an edit
// passes the current mark.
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
    // The nearest RenderConfigWidget among the ancestors does the edit; a card outside such a page
    // ignores the click.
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
    if (!data.isDefault && ui->defaultButton->isHidden())
        ui->defaultButton->show();
    update();
    QWidget::enterEvent(event);
}

void RenderConfigCard::leaveEvent(QEvent* event)
{
    // A leave event that arrives while the cursor is still over wgBack keeps the hover look and
    // the default button.
    if (!ui->wgBack->geometry().contains(mapFromGlobal(QCursor::pos()))) {
        isHovered = false;
        if (ui->defaultButton->isVisible())
            ui->defaultButton->hide();
        update();
    }
    QWidget::leaveEvent(event);
}

void RenderConfigCard::paintEvent(QPaintEvent* event)
{
    const bool dark = LocalSettings::instance()->skin() == 1;
    const QColor background = dark ? QColor(isHovered ? "#383C45" : "#232730") : QColor(isHovered ? "#F2F8FF" : "#FFFFFF");
    const QColor separator(dark ? "#3A3F52" : "#E6EAF0");
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(rect(), 16, 16);
    painter.fillPath(card, background);
    painter.setPen(QPen(QColor("#E6EAF0"), 1));
    const int top = 15; // the card layout's top margin above wgBack
    // y() counts from the part's parent, so the margin is added to get card coordinates: a part at
    // y 40 gets its line at 55.
    for (QWidget* part : {ui->widget_2, ui->widget_3})
        painter.fillRect(QRect(0, part->y() + top, width(), 1), separator);
    if (data.isDefault) {
        // The clip must be set before the rotation, while the path is still in card coordinates.
        // The turned band then crosses the top left corner, its edges 3 and 26 pixels from it, and
        // its ends reach past the card, where the clip cuts them off.
        painter.setClipPath(card);
        painter.rotate(-45);
        painter.translate(-48, 3);
        const QRect ribbon(0, 0, 96, 23);
        QLinearGradient gradient(0, 0, 96, 23);
        gradient.setColorAt(0, QColor("#4390F4"));
        gradient.setColorAt(1, QColor("#4BBDFD"));
        painter.fillRect(ribbon, gradient);
        QFont font(QStringLiteral("Alibaba PuHuiTi 2.0 55 Regular"));
        font.setPixelSize(11);
        painter.setFont(font);
        painter.drawText(ribbon, Qt::AlignCenter, QStringLiteral("默认"));
    }
    painter.end();
    QWidget::paintEvent(event);
}
