#include "WgtMain.h"
#include "ui_WgtMain.h"

#include "Brand.h"
#include "BrandTabs.h"
#include "Identity.h"
#include "StartupProbe.h"
#include "TrayDock.h"
#include "TrayTiming.h"

#include <Platform/Process.h>
#include <StyleController.h>
#include <Utils/LogRepeats.h>
#include <Utils/Logs.h>
#include <Utils/OpenLink.h>
#include <Utils/RequestReader.h>
#include <Utils/Settings.h>
#include <Utils/Sync/GlobalSpeedCalculator.h>
#include <Utils/TabBar.h>
#include <Utils/WebFrame.h>
#include <Utils/WebViews.h>

#include <QCoreApplication>
#include <QCursor>
#include <QHBoxLayout>
#include <QHostAddress>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QToolButton>
#include <QUrl>
#include <QTimer>

#include <glog/logging.h>

#include <thread>

namespace {

// The one debugging view of the process; cleared when it is destroyed.
QWidget* devTools = nullptr;

QLabel* SpeedIcon(const QString& image, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setFixedSize(10, 16);
    label->setScaledContents(true);
    label->setPixmap(QPixmap(image));
    return label;
}

QLabel* SpeedText(const QString& name, QWidget* parent)
{
    auto* label = new QLabel(QStringLiteral("0.00Kbps"), parent);
    label->setObjectName(name);
    label->setScaledContents(true);
    return label;
}

} // namespace

WgtMain::WgtMain(const QString& title)
    : FramelessWgt(nullptr)
    , ui(new Ui::WgtMain)
    , btnSkin(new QToolButton(this))
    , btnMin(new QToolButton(this))
    , btnMax(new QToolButton(this))
    , btnClose(new QToolButton(this))
{
    ui->setupUi(this);
    setWindowTitle(title);

    // No drop shadow on wgtBackground: it fills the frameless window, so its
    // shadow falls outside the window and is never seen, while an effect
    // there renders the whole window again for every change inside it (a
    // turning spinner kept a core busy) and paints that picture over the
    // bounding box of what changed, hiding the tab bar, the title buttons
    // and the speed box, which lie over it as siblings.

    tabBar = new TabBar(this);
    tabBar->setObjectName(QStringLiteral("tabBar"));
    resize(1350, 800);

    const std::pair<QToolButton*, const char*> buttons[] = {
        {btnSkin, "btnSkin"}, {btnMin, "btnMin"}, {btnMax, "btnMax"}, {btnClose, "btnClose"}};
    for (const auto& [button, name] : buttons) {
        button->raise();
        button->setObjectName(QString::fromLatin1(name));
    }

    connect(btnSkin, &QToolButton::clicked, this, [] { StyleController::ChangeStyleSheet(); });
    btnSkin->hide();
    connect(btnMin, &QToolButton::clicked, this, &QWidget::showMinimized);
    connect(btnMax, &QToolButton::clicked, this, &WgtMain::SlotMaxRestore);
    connect(btnClose, &QToolButton::clicked, this, &QWidget::close);

    ui->wgtBackground->installEventFilter(this);

    lblVersion = new QLabel(QStringLiteral("版本 ") + QString::fromLatin1(TrayDock::kClientVersion), this);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));

    InitSpeed();
    DOCK_PROBE_MARK("frame");
    // Before the pages: built under the base sheet they are polished once;
    // applied over them at Init it would restyle them for seconds.
    StyleController::ApplyBase();
    InitTabs();
    DOCK_PROBE_MARK("pages");
    Listen();
    StyleController::Init();
    DOCK_PROBE_MARK("style");
    InitTray(title);
    DOCK_PROBE_MARK("tray");
}

WgtMain::~WgtMain()
{
    // The pages belong to their modules, which destroy them at process exit.
    while (ui->stackedWidget->count() > 0) {
        QWidget* page = ui->stackedWidget->widget(0);
        ui->stackedWidget->removeWidget(page);
        if (page->objectName() == QLatin1String("wgtLatePage"))
            delete page; // a stand-in, the window's own
        else
            page->setParent(nullptr);
    }
    delete ui;
}

void WgtMain::InitSpeed()
{
    wgtSpeed = new QWidget(this);
    wgtSpeed->setObjectName(QStringLiteral("wgtSpeed"));
    wgtSpeed->setFixedSize(200, 30);
    auto* layout = new QHBoxLayout(wgtSpeed);
    layout->setSpacing(6);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addStretch();
    layout->addWidget(SpeedIcon(QStringLiteral(":/Image/UploadSpeed.png"), wgtSpeed));
    QLabel* upload = SpeedText(QStringLiteral("lblUploadSpeed"), wgtSpeed);
    layout->addWidget(upload);
    layout->addWidget(SpeedIcon(QStringLiteral(":/Image/DownloadSpeed.png"), wgtSpeed));
    QLabel* download = SpeedText(QStringLiteral("lblDownloadSpeed"), wgtSpeed);
    layout->addWidget(download);

    auto* speed = Sync::GlobalSpeedCalculator::Instance();
    connect(speed, &Sync::GlobalSpeedCalculator::SglUploadNetSpeed, upload, &QLabel::setText);
    connect(speed, &Sync::GlobalSpeedCalculator::SglDownloadNetSpeed, download, &QLabel::setText);
    // The window in the tray shows no rates: the reports wait until it opens.
    speed->ReportWhileShown(wgtSpeed);
}

void WgtMain::InitTabs()
{
    tabBar->setFixedHeight(40);
    tabBar->SetSpacing(10);
    const int stored = Settings::Instance()->Get(TrayDock::BrandWord(), QStringLiteral("AppBar")).toInt(nullptr, 10);
    const QList<TrayDock::BrandTab> brandTabs = TrayDock::TabsOf(TrayDock::BrandWord());
    // The tab in sight at the first expose; the restore below makes it so.
    const int current = stored >= 0 && stored < brandTabs.size() ? stored : 0;
    building = true;
    for (int index = 0; index < brandTabs.size(); ++index) {
        const TrayDock::BrandTab& tab = brandTabs[index];
        tabBar->Add(tab.text, tab.icon, tab.width, QVariant());
        if (tab.quiet && index != current) {
            // Its module starts nothing when the page is made: the page is
            // made after the first expose, or when its tab is chosen.
            auto* waiting = new QWidget(this);
            waiting->setObjectName(QStringLiteral("wgtLatePage"));
            ui->stackedWidget->addWidget(waiting);
            late.insert(index, [this, index, tab] { MakeLatePage(index, tab); });
            continue;
        }
        if (tab.late)
            late.insert(index, [this, index, tab] { tab.late(ui->stackedWidget->widget(index)); });
        ui->stackedWidget->addWidget(tab.instance(ui->stackedWidget));
    }
    // Wide enough for all its tabs; the placement keeps it centred.
    tabBar->adjustSize();

    connect(tabBar, &TabBar::SglChanged, this, &WgtMain::SlotTabChanged);
    connect(ui->stackedWidget, &QStackedWidget::currentChanged, this, &WgtMain::SlotPageChanged);

    if (stored < ui->stackedWidget->count()) {
        tabBar->SlotSetCurrent(stored);
        // Tab 0 is current from the first Add and does not signal again, yet
        // the start stores the restored index all the same.
        if (stored == 0 && tabBar->CurrentIndex() == 0)
            StoreIndex(0);
    }
    building = false;
}

void WgtMain::MakeLatePage(int index, const TrayDock::BrandTab& tab)
{
    QWidget* waiting = ui->stackedWidget->widget(index);
    QWidget* page = tab.instance(ui->stackedWidget);
    ui->stackedWidget->insertWidget(index, page);
    // In sight already: the page takes the place before the stand-in goes,
    // so the current index never moves to a neighbour.
    if (ui->stackedWidget->currentWidget() == waiting)
        ui->stackedWidget->setCurrentWidget(page);
    ui->stackedWidget->removeWidget(waiting);
    delete waiting;
    if (tab.late)
        tab.late(page);
}

void WgtMain::StoreIndex(int index)
{
    Settings::Instance()->Set(TrayDock::BrandWord(), QStringLiteral("AppBar"), QString::number(index));
}

void WgtMain::SlotTabChanged(int index)
{
    ui->stackedWidget->setCurrentIndex(index);
    StoreIndex(index);
}

void WgtMain::SlotPageChanged(int index)
{
    // A page chosen before its late content was laid gets it before it paints.
    if (!building)
        LayLate(index);
    tabBar->SlotSetCurrent(index);
    StoreIndex(index);
}

void WgtMain::LayLate(int index)
{
    const auto found = late.find(index);
    if (found == late.end())
        return;
    const std::function<void()> lay = found.value();
    late.erase(found);
    lay();
}

void WgtMain::LayAllLate()
{
    // The current page first: it is the one in sight.
    LayLate(ui->stackedWidget->currentIndex());
    for (const int index : late.keys())
        LayLate(index);
    DOCK_PROBE_MARK("late");
}

void WgtMain::SlotMaxRestore()
{
    if (isMaximized())
        showNormal();
    else
        showMaximized();
}

bool WgtMain::eventFilter(QObject* watched, QEvent* event)
{
    if (!exposed && watched == ui->wgtBackground && event->type() == QEvent::Paint) {
        // The first picture of the window is being painted: the late content
        // is laid after it reaches the screen.
        exposed = true;
        QTimer::singleShot(0, this, &WgtMain::LayAllLate);
    }
    if (watched == ui->wgtBackground && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
        const QRect r = ui->wgtBackground->geometry();
        const int x = r.x(), y = r.y(), w = r.width(), h = r.height();
        btnClose->setGeometry(x + w - 50, y, 50, 50);
        btnMax->setGeometry(x + w - 100, y, 50, 50);
        btnMin->setGeometry(x + w - 150, y, 50, 50);
        btnSkin->setGeometry(x + w - 200, y, 50, 50);
        tabBar->move(x + (w - tabBar->width()) / 2, y + 5);
        wgtSpeed->move(x + w - wgtSpeed->width() - 30, y + h - 30);
        lblVersion->move(x + 20, y + h - 36);
    }
    return QObject::eventFilter(watched, event);
}

namespace {

RequestReader::Bounds ListenBounds()
{
    const TrayDock::Timing timing = TrayDock::Timing::Get();
    RequestReader::Bounds bounds;
    bounds.maxConnections = timing.listenMaxConnections;
    bounds.firstByteDeadline = timing.listenFirstByteDeadline;
    bounds.deadline = timing.listenDeadline;
    bounds.maxBytes = 64;
    return bounds;
}

// The sender writes its message whole at once and then waits for the close:
// the first batch of bytes is judged, whatever follows.
RequestReader::Scan FirstBatch(const QByteArray& buffer, QByteArray& body)
{
    body = buffer;
    return RequestReader::Scan::Complete;
}

} // namespace

void WgtMain::Listen()
{
    // Lives as long as the process; nothing else refers to it.
    auto* server = new QTcpServer();
    if (!server->listen(QHostAddress(QHostAddress::LocalHost), 0)) {
        LOG(ERROR) << "tcp服务监听失败: " << server->errorString().toStdString();
        return;
    }
    LOG(INFO) << "tcp监听: " << server->serverPort();
    Settings::Instance()->Set(QStringLiteral("ROOT"), TrayDock::ListenPortKey(), QString::number(server->serverPort()));
    // Held connections cannot use up the host's descriptors: the reader keeps
    // a few at a time and closes the silent ones.
    new RequestReader(server, QStringLiteral("Listen"), ListenBounds, FirstBatch,
                      [this](const QByteArray& bytes, QTcpSocket* socket) { SlotReadyRead(bytes, socket); });
}

void WgtMain::SlotReadyRead(const QByteArray& bytes, QTcpSocket* socket)
{
    if (bytes == QByteArrayLiteral("ShowWindow")) {
        LOG(INFO) << "Listen: ShowWindow";
        ActivateWindow();
    } else {
        // Anything else is only noted, a short prefix, and a flood of it counted.
        static Logs::Repeats* others = new Logs::Repeats;
        others->Log(google::GLOG_INFO, "Listen: " + Logs::Excerpt(bytes, 32) + " size:" + std::to_string(bytes.size()),
                    "Listen: other");
    }
    socket->close();
}

void WgtMain::InitTray(const QString& title)
{
    trayIcon = new QSystemTrayIcon(QIcon(QStringLiteral(":/Image/%1/App.png").arg(TrayDock::BrandWord())), this);
    trayIcon->setToolTip(title);

    trayMenu = new QMenu(this);
    trayMenu->addAction(QStringLiteral("打开主窗口"), this, [this] { ActivateWindow(); });
    trayMenu->addSeparator();
    trayMenu->addAction(QStringLiteral("退出"), this, [this] { SlotExit(); });

    connect(trayIcon, &QSystemTrayIcon::activated, this, &WgtMain::SlotTrayActivated);
    trayIcon->show();
}

void WgtMain::SlotTrayActivated(QSystemTrayIcon::ActivationReason reason)
{
    if (reason == QSystemTrayIcon::Context)
        trayMenu->exec(QCursor::pos());
    else if (reason == QSystemTrayIcon::DoubleClick)
        ActivateWindow();
}

void WgtMain::SlotExit()
{
    trayIcon->hide();
    LOG(INFO) << "User Execute Exit App";
    std::this_thread::sleep_for(TrayDock::Timing::Get().exitPause);
    // Settings are written through at every change; the logs are not.
    google::FlushLogFiles(google::GLOG_INFO);
    Platform::Process::KillSelf();
}

void WgtMain::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F12) {
        // Without the debugging setting there is no port and no view.
        if (!qEnvironmentVariableIsSet("QTWEBENGINE_REMOTE_DEBUGGING"))
            return;
        if (devTools) {
            devTools->showNormal();
            devTools->activateWindow();
            return;
        }
        devTools = WebViews::NewFrame(
            nullptr, QUrl(QStringLiteral("http://127.0.0.1:") + qEnvironmentVariable("QTWEBENGINE_REMOTE_DEBUGGING"),
                          QUrl::TolerantMode));
        if (!devTools)
            return;
        devTools->setWindowTitle(QStringLiteral("DevTools"));
        connect(devTools, &QObject::destroyed, this, &WgtMain::SlotDevToolsDestroyed);
        devTools->setAttribute(Qt::WA_DeleteOnClose);
        devTools->show();
        return;
    }
    if (event->key() == Qt::Key_F2)
        OpenLinkOrSay(this, QUrl::fromLocalFile(QCoreApplication::applicationDirPath()));
    QWidget::keyPressEvent(event);
}

void WgtMain::SlotDevToolsDestroyed()
{
    devTools = nullptr;
}
