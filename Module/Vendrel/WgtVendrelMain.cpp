/*
 * Builds the main page around two shared choices: the menu index and the app type. The menu bar
 * and the page stack both report to SlotChangeMenu, which brings them to the same index. The app
 * type lives in the controller: a tab change writes it there, and the controller's signal selects
 * the matching tab through the map filled at sign-in. Dropped files are checked as a whole, then
 * handed to the analysis page; new tasks go to the underway page.
 */
#include "WgtVendrelMain.h"

#include "ui_WgtVendrelMain.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTimer>
#include <QUrl>

#include <Utils/FramelessWgt.h>
#include <Utils/OpenLink.h>

#include <glog/logging.h>

#include "Common/ModuleTables.h"
#include "Controller/Controller.h"
#include "Session/Session.h"
#include "Session/WebSite.h"
#include "WgtVendrelAnalysis.h"
#include "WgtVendrelCustomer.h"

namespace {

// Index of the last menu entry; it must move with the menu's order.
const int kSettingsPage = 5;

} // namespace

WgtVendrelMain::WgtVendrelMain(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::WgtVendrelMain)
{
    ui->setupUi(this);
    // The order is the page order of the stacked widget, since one index selects both;
    // SubmitToAnalysis relies on 3 being the analysis page.
    const QList<QPair<QString, QString>> menu = {
        {QStringLiteral("进行中"), QStringLiteral(":/Image/Vendrel/MenuUnderway.png")},
        {QStringLiteral("已完成"), QStringLiteral(":/Image/Vendrel/MenuCompleted.png")},
        {QStringLiteral("已删除"), QStringLiteral(":/Image/Vendrel/MenuDeleted.png")},
        {QStringLiteral("解析提交"), QStringLiteral(":/Image/Vendrel/MenuAnalysis.png")},
        {QStringLiteral("渲染环境"), QStringLiteral(":/Image/Vendrel/MenuRenderEnv.png")},
        {QStringLiteral("基本设置"), QStringLiteral(":/Image/Vendrel/MenuSetup.png")},
    };
    for (const auto& [text, icon] : menu)
        ui->menuBar->Add(text, icon);
    connect(ui->menuBar, &MenuBar::SglChanged, this, &WgtVendrelMain::SlotChangeMenu);
    connect(ui->stackedWidget, &QStackedWidget::currentChanged, this, &WgtVendrelMain::SlotChangeMenu);
    SlotChangeMenu(0);

    ui->appTypeBar->SetSpacing(20);
    Controller* controller = Controller::Instance();
    connect(ui->appTypeBar, &TabBar::SglDataChanged, this,
            [](const QVariant& data) { Controller::Instance()->SetAppType(data.toInt()); });
    connect(controller, &Controller::SglAppTypeChanged, this, &WgtVendrelMain::SelectTabOfAppType);

    ui->btnNotify->SetData({
        {QStringLiteral("请确保余额充足，欠费将终止渲染和下载。"), QString()},
        {QStringLiteral("已结束任务将在30天后自动清除，清除后请至Vendrel官网登录查询。"), QString()},
    });

    connect(controller, &Controller::SglLoginSucceed, this, &WgtVendrelMain::SlotLoginSucceed);
    setAcceptDrops(true);

    connect(ui->btnTutorial, &QToolButton::clicked, this,
            [this] { OpenLinkOrSay(this, WebSite::Url(QStringLiteral("/help.html"))); });
    connect(ui->btnCustomer, &QToolButton::clicked, this, &WgtVendrelMain::ShowCustomer);
}

WgtVendrelMain::~WgtVendrelMain()
{
    delete ui;
}

// Called by both the menu and the stack, and it sets both; the stack emits currentChanged only on
// a real change, so the calls die out.
void WgtVendrelMain::SlotChangeMenu(int index)
{
    ui->stackedWidget->setCurrentIndex(index);
    ui->menuBar->SlotSetCurrent(index);
    ui->appTypeBar->setVisible(index != kSettingsPage);
}

void WgtVendrelMain::SlotLoginSucceed()
{
    ui->appTypeBar->Clear();
    tabOfAppType.clear();
    ui->appTypeBar->Add(QStringLiteral("全部"), QString(), 80, -1);
    tabOfAppType.insert(-1, 0);
    // The tab for all types holds position 0, so the type at i sits at i + 1: the first type is
    // tab 1.
    for (int i = 0; i < AppTypeList.size(); ++i) {
        const int type = AppTypeList[i];
        const QString name = Session::Instance()->GetAppTypeName(type);
        ui->appTypeBar->Add(name, QString(), 80, type);
        // A type the service does not name keeps its place in the map but
        // shows no blank, clickable tab.
        if (name.isEmpty())
            ui->appTypeBar->SetItemVisible(i + 1, false);
        tabOfAppType.insert(type, i + 1);
    }
    SelectTabOfAppType();
    // If the controller's type has no tab, the selection above fell back to tab 0; this writes
    // that tab's -1 back so that filter and tab agree.
    Controller::Instance()->SetAppType(ui->appTypeBar->CurData().toInt());
    ui->stackedWidget->setCurrentIndex(0);
}

void WgtVendrelMain::ShowSession()
{
    SlotLoginSucceed();
    ui->wgtRenderEnv->SlotUpdateForm();
    if (const auto user = Session::Instance()->GetUser())
        ui->wgtUserBar->SlotUserChanged(*user);
    // Emitted again for every page; the ones already shown redraw the same.
    Session::Instance()->NotifyTaskChanged();
}

void WgtVendrelMain::SelectTabOfAppType()
{
    ui->appTypeBar->SlotSetCurrent(tabOfAppType.value(Controller::Instance()->GetAppType(), 0));
}

void WgtVendrelMain::SlotUploadNewTask(pb::AppType appType, QString tmpDir, QString cloneTaskId)
{
    ui->wgtUnderway->UploadNewTask(appType, tmpDir, cloneTaskId);
    ui->stackedWidget->setCurrentIndex(0);
    Controller* controller = Controller::Instance();
    // With -1 all types are listed and the new task needs no change of filter; another filter is
    // moved to the task's type.
    if (controller->GetAppType() != -1)
        controller->SetAppType(appType);
    if (auto* frame = qobject_cast<FramelessWgt*>(window()))
        frame->ActivateWindow();
}

std::expected<QStringList, QString> WgtVendrelMain::SceneFiles(const QStringList& paths)
{
    const QStringList accepted = Controller::AllSceneSuffixes();
    QStringList files;
    for (const QString& path : paths) {
        // "D:/a/room.v2.max" gives ".max"; a path with no dot gives a dot and the whole path,
        // which matches no suffix. Case counts, so ".MAX" does not match ".max".
        const QString suffix = "." + path.split('.').last();
        if (!accepted.contains(suffix, Qt::CaseSensitive))
            return std::unexpected(
                QStringLiteral("不能提交该文件%1。\n\n当前支持提交的文件类型如下:\n%2\n\n请选择支持的文件提交。")
                    .arg(path, accepted.join(',')));
        files << path;
    }
    return files;
}

void WgtVendrelMain::dragEnterEvent(QDragEnterEvent* event)
{
    // Every drag is accepted here; the files are checked at the drop, where a refusal can be
    // explained.
    event->acceptProposedAction();
}

void WgtVendrelMain::dropEvent(QDropEvent* event)
{
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls())
        paths << url.toLocalFile();
    const auto files = SceneFiles(paths);
    if (!files) {
        Controller::Instance()->ShowError(QStringLiteral("提交失败"), files.error());
        return;
    }
    if (files->isEmpty())
        return;
    // After the drop has returned to its source.
    QTimer::singleShot(0, this, [this, list = *files] { SubmitToAnalysis(list); });
}

void WgtVendrelMain::SubmitToAnalysis(const QStringList& files)
{
    ui->stackedWidget->setCurrentIndex(3);
    LOG(INFO) << "提交解析 " << files.join(',').toStdString();
    ui->wgtAnalysis->Submit(files);
}

void WgtVendrelMain::ShowCustomer()
{
    auto* popup = new WgtVendrelCustomer(this);
    // Placed once shown, when its layout has given it its final width.
    popup->show();
    const QPoint at = ui->btnCustomer->mapToGlobal(QPoint(0, 0));
    // Centred under the button: one at x 500, 40 wide, with a pop-up 200 wide gives 500 + 20 - 100
    // = 420.
    popup->move(at.x() + ui->btnCustomer->width() / 2 - popup->width() / 2, at.y() + ui->btnCustomer->height());
}
