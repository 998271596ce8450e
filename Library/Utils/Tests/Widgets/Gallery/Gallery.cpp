/*
 * Builds three sample pages from the kit's widgets with fixed demo data, and can write pictures of
 * them as PNG files. Each builder returns a widget without a parent, so the caller owns it and has
 * to delete it; the parts inside belong to the page through layouts and parents. SaveScreenshots
 * calls the builders itself, shows a page, lets events run, grabs it and deletes it, so a
 * QApplication must exist first. The pages share no state, and the login page works on canned
 * callbacks instead of a server.
 */
#include "Gallery.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

#include "Utils/ComboBox.h"
#include "Utils/ImageViewer.h"
#include "Utils/ListWidget.h"
#include "Utils/MenuBar.h"
#include "Utils/MessageBox.h"
#include "Utils/MultipleComboBox.h"
#include "Utils/OperateButton.h"
#include "Utils/Pager.h"
#include "Utils/PathSelectLineEdit.h"
#include "Utils/QueryLineEdit.h"
#include "Utils/RotateAnimation.h"
#include "Utils/RoundProgressBar.h"
#include "Utils/ScrollMessageButton.h"
#include "Utils/TabBar.h"
#include "Utils/TableWidget.h"
#include "Utils/TipsButton.h"
#include "Utils/TmplTableHeader.h"
#include "Utils/WgtLogin.h"
#include "Utils/WgtStatus.h"
#include "Utils/WgtTool.h"
#include "Utils/WgtUserIcon.h"

namespace Gallery {
namespace {
// Adding content to the layout makes the group box its parent, so the two are deleted together.
// The box itself has no owner until the caller puts it into a layout that belongs to a widget.
QGroupBox* Box(const QString& title, QWidget* content)
{
    auto* box = new QGroupBox(title);
    auto* layout = new QVBoxLayout(box);
    layout->addWidget(content);
    return box;
}

// A gradient that needs no image file. Red runs from 0 to 159 with x, green from 120 to 219 with
// y, and blue falls from 200 to 121, so no channel leaves 0..255. Pixel (100, 50), for instance,
// is (100, 170, 150). A larger image would need other factors to stay in range.
QImage SampleImage()
{
    QImage image(160, 100, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x, 120 + y, 200 - x / 2));
    return image;
}

// Replacing the whole flag set with Qt::Widget drops the window or pop-up type, so a widget that
// has a parent is drawn inside it. Changing flags can hide a widget that is already visible, so
// call this before the page is shown.
QWidget* Embedded(QWidget* window)
{
    // A top-level box shown inside the gallery page for its picture.
    window->setWindowFlags(Qt::Widget);
    return window;
}
} // namespace

// The menu stands at the left with a fixed width; the column beside it holds the tabs and, below
// them, a body split 3 to 2 between controls and pictures.
QWidget* BuildMainPage()
{
    auto* page = new QWidget;
    page->setWindowTitle("Utils widget gallery");
    auto* row = new QHBoxLayout(page);

    auto* menu = new MenuBar;
    menu->setFixedWidth(200);
    for (const char* text : {"进行中", "已完成", "已删除", "解析提交", "渲染环境", "基本设置"})
        menu->Add(text, QString());
    // Comes after the loop, so that index 0 has an entry to refer to.
    menu->SlotSetCurrent(0);
    row->addWidget(menu);

    auto* column = new QVBoxLayout;
    row->addLayout(column, 1);

    auto* tabs = new TabBar;
    tabs->setFixedHeight(30);
    tabs->SetSpacing(20);
    tabs->Add("全部", "", 80, -1);
    tabs->Add("3ds Max", "", 80, 0);
    tabs->Add("Maya", "", 80, 1);
    tabs->SlotSetCurrent(0);
    column->addWidget(Box("TabBar", tabs));

    auto* controls = new QWidget;
    auto* form = new QFormLayout(controls);
    auto* query = new QueryLineEdit;
    query->setPlaceholderText("搜索订单号/场景/相机(层)");
    query->setFixedSize(240, 30);
    form->addRow("QueryLineEdit", query);
    auto* combo = new ComboBox;
    combo->addItems({"按提交时间", "按完成时间"});
    form->addRow("ComboBox", combo);
    auto* multiple = new MultipleComboBox;
    multiple->emptyText = "未选择";
    multiple->SetData({std::make_shared<MultipleComboBox::Data>(MultipleComboBox::Data{0, "camA", true}),
                       std::make_shared<MultipleComboBox::Data>(MultipleComboBox::Data{1, "camB", false})});
    form->addRow("MultipleComboBox", multiple);
    auto* path = new PathSelectLineEdit;
    path->selectType = 1;
    path->setText("/home/user/render");
    form->addRow("PathSelectLineEdit", path);
    auto* tips = new TipsButton;
    tips->setFixedSize(22, 22);
    tips->SetTip("每帧渲染时间越短，建议一机多帧的帧数设置越多", WgtTool::Below);
    form->addRow("TipsButton", tips);
    auto* status = new WgtStatus;
    status->Update("渲染中", "#1FAF67");
    form->addRow("WgtStatus", status);
    auto* notice = new ScrollMessageButton;
    notice->SetData({{"请确保余额充足，欠费将终止渲染和下载。", ""}, {"已结束任务将在30天后自动清除。", ""}});
    form->addRow("ScrollMessageButton", notice);

    // A form row takes one field, so the three buttons are gathered in a widget of their own.
    auto* operates = new QWidget;
    auto* operateRow = new QHBoxLayout(operates);
    for (const char* text : {"克隆任务", "复制订单号", "更多操作"}) {
        auto* button = new OperateButton;
        button->setFixedWidth(55);
        button->SetData(text, QString());
        operateRow->addWidget(button);
    }
    form->addRow("OperateButton", operates);

    auto* table = new TableWidget;
    table->setObjectName("tmplTable");
    auto* header = new TmplTableHeader(table);
    table->setHorizontalHeader(header);
    // Two header items serve a table of three columns: the rows below fill columns 1 and 2, while
    // column 0 stays narrow and gets no cell content.
    header->SetData({std::make_shared<TmplTableHeaderItem>("   场景", nullptr, 0, 14, 1),
                     std::make_shared<TmplTableHeaderItem>("状态", nullptr, 120, 14, 4)});
    table->setColumnCount(3);
    table->setRowCount(3);
    table->setColumnWidth(0, 40);
    // Section 1 has to exist before its mode can be set, so this follows setColumnCount.
    // Stretching it gives the scene names the width the other columns leave over.
    table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    // Row 0 is waiting and rows 1 and 2 are done, so both status colours appear. Names count from
    // 1: row 2 shows scene_3.max. The table takes ownership of the items and cell widgets.
    for (int r = 0; r < 3; ++r) {
        table->setItem(r, 1, new QTableWidgetItem(QString("scene_%1.max").arg(r + 1)));
        auto* cell = new WgtStatus;
        cell->Update(r == 0 ? "等待中" : "已完成", r == 0 ? "#F5A623" : "#1FAF67");
        table->setCellWidget(r, 2, cell);
    }
    table->setFixedHeight(140);

    auto* pager = new Pager;
    pager->setFixedHeight(40);
    // In order: current page, page count, total rows, rows per page. The numbers agree with each
    // other, as 45 rows at 10 a page round up to 5 pages; the simple pager's 25 rows give 3.
    pager->SetData({2, 5, 45, 10});
    auto* simplePager = new Pager;
    simplePager->ShowSimple();
    simplePager->SetData({1, 3, 25, 10});

    auto* left = new QVBoxLayout;
    left->addWidget(Box("Controls", controls));
    left->addWidget(Box("TableWidget + TmplTableHeader", table));
    left->addWidget(Box("Pager", pager));
    left->addWidget(Box("Pager (simple)", simplePager));

    auto* pictures = new QWidget;
    auto* pictureGrid = new QHBoxLayout(pictures);
    auto* icon = new WgtUserIcon;
    icon->setFixedSize(50, 50);
    // The pair shows the icon without and with a picture. The image is written straight into the
    // member before the first paint.
    auto* iconWithImage = new WgtUserIcon;
    iconWithImage->setFixedSize(50, 50);
    iconWithImage->image = SampleImage();
    auto* rotate = new RotateAnimation;
    rotate->setFixedSize(60, 60);
    auto* ring = new RoundProgressBar;
    ring->setFixedSize(100, 100);
    ring->SetProgress(62.5f);
    pictureGrid->addWidget(icon);
    pictureGrid->addWidget(iconWithImage);
    pictureGrid->addWidget(rotate);
    pictureGrid->addWidget(ring);

    auto* viewer = new ImageViewer;
    viewer->setFixedSize(240, 120);
    viewer->SetImage(SampleImage());

    auto* list = new ListWidget;
    list->addItems({"CPU机型 16核 32G", "GPU机型 RTX 4090"});
    list->setFixedHeight(60);

    auto* tool = new WgtTool;
    tool->SetPos(WgtTool::DropDown);
    auto* toolLayout = new QVBoxLayout(tool);
    toolLayout->addWidget(new QLabel("WgtTool pop-up"));
    Embedded(tool);
    tool->setFixedSize(180, 70);

    auto* right = new QVBoxLayout;
    right->addWidget(Box("WgtUserIcon, RotateAnimation, RoundProgressBar", pictures));
    right->addWidget(Box("ImageViewer", viewer));
    right->addWidget(Box("ListWidget", list));
    right->addWidget(Box("WgtTool", tool));
    // Takes up the spare height, so the boxes above stay together at the top.
    right->addStretch();

    auto* body = new QHBoxLayout;
    body->addLayout(left, 3);
    body->addLayout(right, 2);
    // The column already belongs to the page, so this step makes the page the parent of the boxes
    // gathered in left and right. Until here they have no owner.
    column->addLayout(body, 1);
    page->resize(1200, 760);
    return page;
}

QWidget* BuildLoginPage()
{
    auto* login = new WgtLogin;
    WgtLogin::Arguments args;
    args.appName = "Palumo";
    args.userNoticeUrl = "https://example.invalid/notice";
    args.registerUrl = "https://example.invalid/signup";
    args.forgetPasswordUrl = "https://example.invalid/forget";
    args.webSiteUrl = "https://example.invalid";
    args.priceUrl = "https://example.invalid/price";
    args.helpUrl = "https://example.invalid/help";
    args.customerServiceUrl = "https://example.invalid/chat";
    args.productCode = "Palumo";
    // Refuses whatever is typed, so a sign-in attempt shows the error text. None of these
    // callbacks captures anything, so they remain valid after this function returns and can run on
    // another thread.
    args.login = [](const QString&, const QString&) -> std::expected<void, QString> {
        return std::unexpected(QString("账号或密码错误"));
    };
    args.qrCode = [](QString&, QString& key, QString& code) {
        key = "gallery";
        code = "https://example.invalid/qr/gallery";
        return true;
    };
    // True without an open id means "not scanned yet": the page goes on polling until the code
    // expires, and openIdLogin is not reached. It is set all the same, because the page offers the
    // QR sign-in only with its callbacks.
    args.scanResult = [](QString&, QString&, QString&, const QString&) { return true; };
    args.openIdLogin = [](QString&, const QString&) { return false; };
    login->SetArguments(args);
    login->resize(900, 600);
    return login;
}

QWidget* BuildBoxesPage()
{
    auto* page = new QWidget;
    auto* row = new QHBoxLayout(page);
    auto* message = new MessageBox(page, false);
    // Done before the row takes the box, so the layout receives a plain child and not a window.
    Embedded(message);
    // The labels are looked up by object name, so the box must keep labTitle and labText as the
    // names of its labels.
    message->findChild<QLabel*>("labTitle")->setText("操作确认");
    message->findChild<QLabel*>("labText")->setText("确定要删除选中的任务吗？");
    auto* wait = new MessageBox(page, true);
    wait->HideMessageBox();
    Embedded(wait);
    row->addWidget(message);
    row->addWidget(wait);
    page->resize(640, 240);
    return page;
}

bool SaveScreenshots(const QString& folder)
{
    QDir().mkpath(folder);
    bool ok = true;
    // All three pages are built before the first is shown; the loop then deletes them one by one.
    const std::pair<const char*, QWidget*> pages[] = {
        {"gallery.png", BuildMainPage()}, {"login.png", BuildLoginPage()}, {"boxes.png", BuildBoxesPage()}};
    // A fixed stretch of events before each grab: the gallery is looked at,
    // not checked, so nothing here has an event to wait for.
    auto runEventsFor300ms = [] {
        // processEvents returns at once when nothing is pending, so the loop keeps asking until
        // 300 ms have passed. Timers and results from other threads that arrive in that time are
        // handled before the grab.
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 300)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
    };
    for (const auto& [name, page] : pages) {
        page->show();
        runEventsFor300ms();
        // save() stands left of && so that it runs even after an earlier failure. With the
        // operands swapped, one failed picture would skip the rest.
        ok = page->grab().save(QDir(folder).filePath(name)) && ok;
        // The login page has a second view to picture. It is switched after the first grab, so
        // login.png shows the account form and login-qr.png the code; for the other pages the cast
        // gives null.
        if (auto* login = qobject_cast<WgtLogin*>(page)) {
            login->SlotUseQrCode();
            runEventsFor300ms();
            ok = page->grab().save(QDir(folder).filePath("login-qr.png")) && ok;
        }
        delete page;
    }
    return ok;
}
} // namespace Gallery
