#pragma once
// The render environment page: one tab per platform software type, each
// with the grid of that type's saved configurations, and " 新建环境" for
// the current tab's type. It mirrors the lists Application delivers and
// changes configurations only through Application's slots.
#include <map>
#include <memory>

#include <QHBoxLayout>
#include <QList>
#include <QMap>
#include <QWidget>

#include "Session/sessionRe.h"
#include "enums.pb.h"

class CardContainer;
class TitleItem;
namespace Ui {
class RenderConfigWidget;
}

class RenderConfigWidget : public QWidget {
    Q_OBJECT

public:
    explicit RenderConfigWidget(QWidget* parent = nullptr);
    ~RenderConfigWidget() override;

    // Tabs in order, for the types of the last software list.
    QList<int> tabTypes() const { return types; }
    int currentIndex() const { return current; }
    CardContainer* container(int type) const;
    TitleItem* titleItem(int type) const;

public slots:
    void slotFindRenderSoftwareList(QList<SessionRe::RenderSoftware> softList);
    void slotFindRenderConfigList(QList<SessionRe::RenderConfig> configList);
    void titleChanged(int index);
    void slotFindPlatformRenderPluginEnd(SessionRe::RenderSoftware soft, QList<SessionRe::RenderPlugin> pluginList);
    void slotCreateRenderConfig();
    void slotModifyRenderConfig(int id, SessionRe::CreateConfig config);
    static QString getTypeName(pb::AppType softType);

private:
    void rebuildTabs();
    void restyle();
    // The software of the current tab's type and their plug-in lists; false
    // while there is no tab.
    bool currentSoftware(QList<SessionRe::RenderSoftware>* softwares,
                         QList<QList<SessionRe::RenderPlugin>>* plugins) const;

    std::unique_ptr<Ui::RenderConfigWidget> ui;
    QList<int> types;
    std::map<int, TitleItem*> titleItems;
    std::map<int, CardContainer*> containers;
    QMap<int, QList<SessionRe::RenderSoftware>> softwareByType;
    QMap<int, QList<SessionRe::RenderPlugin>> pluginsBySoftware;
    int current = 0;
    QHBoxLayout* titleLayout = nullptr;
};
