#pragma once
// The main page after sign-in (page 1 of the root widget): the menu of eight
// entries over the page stack, the title bar with the user's nickname,
// member badge, balance and the user pop-up, and the two task badges. Rows 0
// and 1 are the underway and completed pages; row 2 holds a page naming its
// entry until its own page takes the place; row 3 is the render
// environments, row 4 the basic settings, rows 5 to 7 the web-tool pages.
#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QList>
#include <QMap>
#include <QString>
#include <QWidget>

#include "Session/sessionRe.h"
#include "Widgets/user_detail_widget.h"
#include "application/task_entry.h"

class BasicSettingsWidget;
class CompletedWidget;
class QButtonGroup;
class RenderConfigWidget;
class QLabel;
class UnderwayWidget;
namespace Ui {
class MainPageWidget;
}

class MainPageWidget : public QWidget {
    Q_OBJECT

public:
    explicit MainPageWidget(QWidget* parent = nullptr);
    ~MainPageWidget() override;

    // May run on any thread: widgets change through the page's own thread.
    void updateTasks(const UnderwayTaskList& underway, const CompletedTaskMap& completed);
    void setUserDetail(const UserDetailWidget::UserDetail& detail);
    void setCustomerQRUrl(const std::string& url);
    void setHornMessages(const QList<QString>& contents, const QMap<QString, QString>& jumpUrls);
    void setAdvMsg(const QList<QString>& imageUrls, const QMap<QString, QString>& jumpUrls);
    // Whether a local submission is being packed or uploaded.
    bool isUploading() const;

    // Written by the module controller after each login's first sync.
    int luckySpinRemaining = 0;

signals:
    void sglUpdateSuccess();
    void sglFindRenderSoftwareList(QList<SessionRe::RenderSoftware> softList);
    void sglFindRenderConfigList(QList<SessionRe::RenderConfig> configList);
    void sglFindPlatformRenderPluginEnd(SessionRe::RenderSoftware soft, QList<SessionRe::RenderPlugin> pluginList);

public slots:
    void slotShowUserDetail();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void addMenuEntry(const QString& objectName, const QString& text, int height, QWidget* page);
    void slotMenuRowChanged(int row);
    void applyBadges(int underwayCount, int completedNew);

    std::unique_ptr<Ui::MainPageWidget> ui;
    QButtonGroup* menuGroup = nullptr;
    UnderwayWidget* underwayPage = nullptr;
    CompletedWidget* completedPage = nullptr;
    QLabel* underwayBadge = nullptr;
    QLabel* completedBadge = nullptr;
    std::atomic<int> pendingCompleted{0};
    bool softwareListPending = true;
    RenderConfigWidget* renderConfigPage = nullptr;
    BasicSettingsWidget* basicSettingsPage = nullptr;
};
