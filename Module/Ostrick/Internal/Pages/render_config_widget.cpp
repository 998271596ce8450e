/*
 * Keeps one tab and one card page per software type and fills the pages with the saved
 * configurations. A software list sets `types`, whose order is shared by the tabs, the stacked
 * pages and `current`; the two maps are keyed by the type's number instead. The software list has
 * to come before the configuration list, because a configuration whose type has no page is passed
 * over. Plug-in lists are stored per software until a create or edit dialog asks for those of the
 * current tab. An accepted dialog goes to Application, and no card is touched here until a new
 * configuration list is delivered.
 */
#include "Pages/render_config_widget.h"

#include <glog/logging.h>

#include "Pages/card_container.h"
#include "Pages/title_item.h"
#include "Widgets/render_config_dialog.h"
#include "Widgets/theme.h"
#include "application/application.h"
#include "ui_render_config_widget.h"

RenderConfigWidget::RenderConfigWidget(QWidget* parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::RenderConfigWidget>())
{
    ui->setupUi(this);
    theme::applySkin(this, QStringLiteral("render_config_widget"));
    titleLayout = new QHBoxLayout(ui->titleList);
    titleLayout->setContentsMargins(0, 0, 0, 30);
    connect(ui->createButton, &QPushButton::clicked, this, &RenderConfigWidget::slotCreateRenderConfig);
    // Nothing to create for until the first software list brings a tab.
    ui->createButton->setEnabled(false);
}

RenderConfigWidget::~RenderConfigWidget() = default;

QString RenderConfigWidget::getTypeName(pb::AppType softType)
{
    // The keys are the numeric values of pb::AppType; a value outside 0 to 3 is shown as "None".
    static const QMap<int, QString> names = {{0, QStringLiteral("3DMax")},
                                             {1, QStringLiteral("C4D")},
                                             {2, QStringLiteral("Blender")},
                                             {3, QStringLiteral("Maya")}};
    return names.value(softType, QStringLiteral("None"));
}

// Looks up with find, since operator[] would add a null entry for an unknown type. Callers must
// expect null for a type without a tab.
CardContainer* RenderConfigWidget::container(int type) const
{
    const auto found = containers.find(type);
    return found == containers.end() ? nullptr : found->second;
}

TitleItem* RenderConfigWidget::titleItem(int type) const
{
    const auto found = titleItems.find(type);
    return found == titleItems.end() ? nullptr : found->second;
}

void RenderConfigWidget::slotFindRenderSoftwareList(QList<SessionRe::RenderSoftware> softList)
{
    // Each type is kept once, in order of first appearance: software of types 1, 0, 1 gives the
    // tabs 1, 0.
    types.clear();
    for (const SessionRe::RenderSoftware& soft : softList) {
        if (!types.contains(soft.type))
            types << soft.type;
    }
    rebuildTabs();
}

// Drops every tab and page and builds them again from `types`. The maps hold plain pointers, so
// they are emptied in the same pass that schedules the widgets for deletion; a pointer left behind
// would dangle.
void RenderConfigWidget::rebuildTabs()
{
    // The old tabs, gaps and containers go with their places: left alone
    // they would stay drawn.
    while (QLayoutItem* item = titleLayout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        // takeAt hands the layout item to the caller, and deleting it does not delete its widget.
        // The stretch at the end has no widget, so for it this is all there is to free.
        delete item;
    }
    titleItems.clear();
    while (ui->stackedWidget->count() > 0) {
        QWidget* page = ui->stackedWidget->widget(0);
        ui->stackedWidget->removeWidget(page);
        page->hide();
        // Later, not now: a card's edit may be on the stack below this list.
        page->deleteLater();
    }
    containers.clear();

    for (const int type : types) {
        // The map's size before this tab is entered is the tab's position in `types`: 0 for the
        // first, 1 for the second. titleChanged relies on that match.
        auto* item = new TitleItem(static_cast<int>(titleItems.size()), getTypeName(static_cast<pb::AppType>(type)),
                                   ui->titleList);
        connect(item, &TitleItem::sglSelect, this, &RenderConfigWidget::titleChanged);
        item->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        item->setFixedSize(80, 34);
        titleLayout->addWidget(item);
        auto* gap = new QWidget(ui->titleList);
        gap->setFixedSize(20, 1);
        titleLayout->addWidget(gap);
        titleItems[type] = item;
    }
    titleLayout->addStretch();

    ui->stackedWidget->setContentsMargins(0, 0, 0, 0);
    for (const int type : types) {
        auto* box = new CardContainer();
        box->resize(960, 300);
        box->setMouseTracking(true);
        // The stack becomes the parent of the box, which was made without one. Pages are added in
        // the order of `types`, so a tab's index is also its page's index.
        ui->stackedWidget->addWidget(box);
        containers[type] = box;
    }
    if (!types.isEmpty()) {
        // No titleChanged call is needed: a stacked widget makes the first page added to it the
        // current one.
        TitleItem* first = titleItems[types.first()];
        first->selected = true;
        first->update();
    }
    // Stays 0 even when there are no types, so users of `current` check it against the size of
    // `types` first.
    current = 0;
    ui->createButton->setEnabled(!types.isEmpty());
}

void RenderConfigWidget::slotFindPlatformRenderPluginEnd(SessionRe::RenderSoftware soft,
                                                         QList<SessionRe::RenderPlugin> pluginList)
{
    softwareByType[soft.type] << soft;
    // A later delivery for the same software id replaces its plug-in list.
    pluginsBySoftware[soft.id] = pluginList;
}

void RenderConfigWidget::slotFindRenderConfigList(QList<SessionRe::RenderConfig> configList)
{
    // All pages are cleared before any configuration is added, so types missing from the new list
    // do not keep old ones.
    for (const auto& [type, box] : containers)
        box->clearConfigs();
    for (const SessionRe::RenderConfig& config : configList) {
        if (CardContainer* box = container(config.softwareType))
            box->addConfig(config);
    }
    qsizetype built = 0;
    // `types` and `containers` have the same keys after rebuildTabs, so operator[] finds a page
    // for each type here.
    for (const int type : types) {
        const qsizetype before = containers[type]->cards().size();
        containers[type]->layoutCards();
        built += containers[type]->cards().size() - before;
    }
    if (built > 0)
        restyle();
}

void RenderConfigWidget::restyle()
{
    // New cards come up without the skin's rules by name (their labels are
    // styled while uic builds them, before they are named); styling the page
    // again reaches them.
    const QString sheet = styleSheet();
    setStyleSheet(QString());
    setStyleSheet(sheet);
}

// The old tab is deselected before the new one is selected, so a click on the current tab leaves
// it selected. `selected` is a plain field, hence the update() after each change.
void RenderConfigWidget::titleChanged(int index)
{
    if (index < 0 || index >= types.size())
        return;
    if (current >= 0 && current < types.size()) {
        TitleItem* old = titleItems[types[current]];
        old->selected = false;
        old->update();
    }
    TitleItem* item = titleItems[types[index]];
    item->selected = true;
    item->update();
    current = index;
    ui->stackedWidget->setCurrentIndex(index);
}

// Fills two parallel lists: the plug-ins at position i belong to the software at position i.
// Software without a delivered plug-in list still gets an empty one, which keeps the positions
// aligned. `plugins` is appended to, so it must come in empty.
bool RenderConfigWidget::currentSoftware(QList<SessionRe::RenderSoftware>* softwares,
                                         QList<QList<SessionRe::RenderPlugin>>* plugins) const
{
    if (current < 0 || current >= types.size())
        return false;
    *softwares = softwareByType.value(types[current]);
    for (const SessionRe::RenderSoftware& soft : *softwares)
        *plugins << pluginsBySoftware.value(soft.id);
    return true;
}

// The dialog turns the event loop while open, and new lists may arrive meanwhile; it works on
// copies, so they do not disturb it. A cancelled dialog or an empty name sends nothing.
void RenderConfigWidget::slotCreateRenderConfig()
{
    QList<SessionRe::RenderSoftware> softwares;
    QList<QList<SessionRe::RenderPlugin>> plugins;
    if (!currentSoftware(&softwares, &plugins))
        return;
    RenderConfigDialog dialog;
    dialog.setSoftwareList(softwares, plugins);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const SessionRe::CreateConfig config = dialog.config();
    if (config.name.isEmpty())
        return;
    if (Application* application = Application::instance())
        application->slotCreateRenderConfig(config);
}

// The choices offered are those of the current tab's type, and `id` is passed on unchanged to name
// the configuration being edited.
void RenderConfigWidget::slotModifyRenderConfig(int id, SessionRe::CreateConfig config)
{
    QList<SessionRe::RenderSoftware> softwares;
    QList<QList<SessionRe::RenderPlugin>> plugins;
    if (!currentSoftware(&softwares, &plugins))
        return;
    RenderConfigDialog dialog;
    dialog.setSoftwareList(softwares, plugins);
    dialog.setTitle(QStringLiteral("编辑渲染环境"));
    dialog.setConfig(config);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const SessionRe::CreateConfig result = dialog.config();
    if (result.name.isEmpty()) {
        LOG(INFO) << "渲染配置名称为空";
        return;
    }
    if (Application* application = Application::instance())
        application->slotModifyRenderConfig(id, result);
}
