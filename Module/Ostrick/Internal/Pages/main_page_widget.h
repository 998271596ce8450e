#pragma once
// The main page after sign-in (page 1 of the root widget, its content built
// on first need and kept across logouts): the menu of eight entries over the page stack with the two
// task badges, the title bar (lucky draw, activities, customer service, user
// notice, skin; nickname, member badge, user pop-up, balance and recharge),
// the announcement bar, the advertising overlay, and the relays between the
// module controller and the pages.
#include <atomic>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "Session/sessionRe.h"
#include "Widgets/user_detail_widget.h"
#include "application/main_page_port.h"
#include "application/task_entry.h"

class AdvWidget;
class BasicSettingsWidget;
class CompletedWidget;
class CustomerWidget;
class ModelConvertWidget;
class QButtonGroup;
class QLabel;
class RenderConfigWidget;
class SkinChangeWidget;
class UnderwayWidget;
namespace Ui {
class MainPageWidget;
}

class MainPageWidget : public QWidget, public MainPagePort {
    Q_OBJECT

public:
    // Cheap: the content comes with build().
    explicit MainPageWidget(QWidget* parent = nullptr);
    ~MainPageWidget() override;

    // Builds the page's content once (GUI thread); later calls do nothing.
    // Showing the page builds it first, and so does every call below that
    // needs the content.
    void build();
    void setVisible(bool visible) override;

    QWidget* pageWidget() override;
    void connectController(Application* controller, std::function<void()> onUpdateSuccess) override;

    // May run on any thread: widgets change through the page's own thread.
    void updateTasks(const UnderwayTaskList& underway, const CompletedTaskMap& completed) override;
    void setUserDetail(const UserDetailWidget::UserDetail& detail) override;
    void setCustomerQRUrl(const std::string& url) override;
    // GUI thread.
    void setHornMessages(const QList<QString>& contents, const QMap<QString, QString>& jumpUrls) override;
    void setAdvMsg(const QList<QString>& imageUrls, const QMap<QString, QString>& jumpUrls) override;
    void setLuckySpinRemaining(int count) override;
    // Whether a local submission is being packed or uploaded.
    bool isUploading() const override;

    // The remaining lucky spins: written by the module controller after each
    // login's first sync and by the page when the lucky-draw page closes.
    int luckySpinRemaining = 0;

    // The advertising overlay while it exists (tests).
    AdvWidget* advWidget() const;

signals:
    void sglUpdateSuccess();
    void sglFindRenderSoftwareList(QList<SessionRe::RenderSoftware> softList);
    void sglFindRenderConfigList(QList<SessionRe::RenderConfig> configList);
    void sglFindPlatformRenderPluginEnd(SessionRe::RenderSoftware soft, QList<SessionRe::RenderPlugin> pluginList);

public slots:
    void slotShowUserDetail();
    void slotShowCustomerWgt();
    void slotShowSkinChangeWgt();
    void slotShowAdvWidget();
    void slotModelConvertTask(const QStringList& modelFiles, const QString& targetVer);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void addMenuEntry(const QString& objectName, const QString& text, int height, QWidget* page);
    void wireTitleBar();
    void slotMenuRowChanged(int row);
    void applyBadges(int underwayCount, int completedNew);
    void showUnderwayCount(int count);
    void openWebPage(const QString& url);
    void openLuckyDraw();
    void paintMenuDecorations();
    void placeBadges();
    // build() from any thread, on the page's own.
    void buildOnOwnThread();

    std::unique_ptr<Ui::MainPageWidget> ui;
    CustomerWidget* customerWidget = nullptr;
    SkinChangeWidget* skinChangeWidget = nullptr;
    // The overlay deletes itself when the customer closes it.
    QPointer<AdvWidget> adv;
    UnderwayWidget* underwayPage = nullptr;
    CompletedWidget* completedPage = nullptr;
    ModelConvertWidget* modelConvertWidget = nullptr;
    RenderConfigWidget* renderConfigPage = nullptr;
    BasicSettingsWidget* basicSettingsPage = nullptr;
    QLabel* underwayBadge = nullptr;
    // Set by the first task list: no badge shows before it.
    std::atomic<bool> underwaySynced{false};
    // The skin the background is painted in, read again when the page's
    // sheet changes: a spinner's frame does not query the settings file.
    int paintedSkin = -1;
    std::atomic<int> pendingCompleted{0};
    QLabel* completedBadge = nullptr;
    bool softwareListPending = true;
    QButtonGroup* menuGroup = nullptr;
    // What the title bar shows of the user.
    std::optional<UserDetailWidget::UserDetail> shownDetail;
};
