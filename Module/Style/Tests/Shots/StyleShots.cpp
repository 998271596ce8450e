// Dresses the widget gallery in each brand's sheet, as the module root
// widgets are dressed, saves one picture per brand (plus Qt's own file dialog
// under the base sheet) under build/screenshots/, and checks that the brand
// sheet reached the widgets and the base sheet the file dialog, over every
// module root: a gallery or a dialog in Qt's default look fails.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCompleter>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStringListModel>
#include <QStyleOptionToolButton>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

#include <memory>

#include "Gallery/Gallery.h"
#include "ModalDriver/ModalDriver.h"
#include "StyleController.h"
#include "Support/Contrast.h"
#include "Support/Screen.h"
#include "Support/Screenshot.h"
#include "Support/TextFit.h"
#include "Support/Wait.h"
#include "Utils/Dialog.h"
#include "Utils/MessageBox.h"
#include "Utils/S3TransferCard.h"

// Stand-ins carrying the module root class names the brand sheets select.
class WgtVendrel : public QWidget {
    Q_OBJECT
};
class WgtOstrick : public QWidget {
    Q_OBJECT
};
class WgtPalumo : public QWidget {
    Q_OBJECT
};
class WgtZentiq : public QWidget {
    Q_OBJECT
};
// Palumo's transfer dialog and node card, as far as the sheet selects them.
class WgtPalumoTransfer : public Dialog {
    Q_OBJECT
public:
    explicit WgtPalumoTransfer(QWidget* parent)
        : Dialog(parent, false)
    {
    }
};
class WgtPalumoNodeCard : public QWidget {
    Q_OBJECT
};

namespace {

// Resources and font once per process, then every registered sheet anew.
void ApplySheets()
{
    static const bool initialised = [] {
        StyleController::Init();
        return true;
    }();
    (void)initialised;
    StyleController::ChangeStyleSheet();
}

// The background that the brand's sheet gives a dialog's confirm button.
QColor SheetButtonColour(const QString& brand)
{
    QFile file(QString(":/StyleSheet/%1.qss").arg(brand));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString sheet = QString::fromUtf8(StyleController::ReplaceColourTokens(file.readAll()));
    const QRegularExpression rule(QString("Wgt%1 Dialog #btnOk \\{[^}]*background:\\s*(#[0-9A-Fa-f]{6})").arg(brand));
    return QColor(rule.match(sheet).captured(1));
}

template <class Root>
std::unique_ptr<QWidget> BrandPage(const QString& brand)
{
    auto root = std::make_unique<Root>();
    root->setAttribute(Qt::WA_StyledBackground);
    auto* layout = new QVBoxLayout(root.get());
    layout->addWidget(Gallery::BuildMainPage(), 1);
    layout->addWidget(Gallery::BuildBoxesPage());
    root->resize(1200, 1000);
    StyleController::Register(root.get(), QString(":/StyleSheet/%1.qss").arg(brand));
    return root;
}

// A module root with nothing in it yet, for a test's own widgets.
template <class Root>
std::unique_ptr<QWidget> BareRoot(const QString& brand)
{
    auto root = std::make_unique<Root>();
    root->setAttribute(Qt::WA_StyledBackground);
    new QVBoxLayout(root.get());
    StyleController::Register(root.get(), QString(":/StyleSheet/%1.qss").arg(brand));
    return root;
}

struct Brand {
    const char* name;
    std::unique_ptr<QWidget> (*build)(const QString&);
    std::unique_ptr<QWidget> (*bare)(const QString&);
};

class StyleShots : public ::testing::TestWithParam<Brand> {};

TEST_P(StyleShots, BrandSheetDressesTheGallery)
{
    const QString brand = GetParam().name;
    std::unique_ptr<QWidget> page = GetParam().build(brand);
    ApplySheets();
    page->show();
    const QImage image = TestKit::Screenshot(page.get(), brand, "style");
    ASSERT_FALSE(image.isNull());

    const QColor expected = SheetButtonColour(brand);
    ASSERT_TRUE(expected.isValid()) << "no confirm-button rule in the " << brand.toStdString() << " sheet";
    auto* message = page->findChild<MessageBox*>();
    ASSERT_NE(message, nullptr);
    auto* ok = message->findChild<QToolButton*>("btnOk");
    ASSERT_NE(ok, nullptr);
    // Top middle of the button: inside its rounded background, above its text.
    const QPoint at = ok->mapTo(page.get(), QPoint(ok->width() / 2, 2));
    EXPECT_EQ(QColor(image.pixel(at)).name(), expected.name()) << brand.toStdString();
}

// The colour at the bottom left of a pop-up, inside its border: its ground.
QColor GroundOf(const QImage& shot, QWidget* popup)
{
    return TestKit::PixelOf(shot, popup, popup, QPoint(3, popup->height() - 4));
}

// The window Qt shows a tool tip in, once it is up.
QWidget* ShownToolTip()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->inherits("QTipLabel") && window->isVisible())
            return window;
    }
    return nullptr;
}

// Pop-up windows have no page under them: under each brand's sheet, a tool
// tip, a completer's list and a menu are drawn on a ground of their own, and
// their texts stand out from it.
TEST_P(StyleShots, PopUpsHaveAGroundAndReadableTexts)
{
    const QString brand = GetParam().name;
    const QColor background(QString::fromUtf8(StyleController::ReplaceColourTokens("${Background}")));
    std::unique_ptr<QWidget> page = GetParam().bare(brand);
    auto* edit = new QLineEdit(page.get());
    page->layout()->addWidget(edit);
    auto* completer = new QCompleter(new QStringListModel({"渲染任务一", "渲染任务二"}, edit), edit);
    edit->setCompleter(completer);
    ApplySheets();
    page->show();
    ASSERT_TRUE(TestKit::WaitFor([&] { return page->isVisible(); }));

    QToolTip::showText(edit->mapToGlobal(QPoint(4, 4)), "任务失败：场景文件缺失", edit);
    ASSERT_TRUE(TestKit::WaitFor([] { return ShownToolTip() != nullptr; }));
    // Grabbed at once: Qt takes a tip away by itself when the pointer is not
    // over its widget, on the next turn of the event loop.
    QWidget* tip = ShownToolTip();
    const QImage tipShot = tip->grab().toImage();
    TestKit::SaveShot(tipShot, brand + "-ToolTip", "style");
    EXPECT_EQ(GroundOf(tipShot, tip).name(), background.name()) << "tool tip";
    TestKit::ExpectReadable(tip, brand + " tool tip", tipShot);
    QToolTip::hideText();

    completer->setCompletionPrefix("渲染");
    completer->complete(QRect(0, 0, 200, 20));
    QAbstractItemView* list = completer->popup();
    ASSERT_TRUE(TestKit::WaitFor([list] { return list->isVisible(); }));
    const QImage listShot = TestKit::Screenshot(list, brand + "-Completer", "style");
    ASSERT_FALSE(listShot.isNull());
    EXPECT_EQ(GroundOf(listShot, list).name(), background.name()) << "completer";
    TestKit::ExpectReadable(list, brand + " completer", listShot);
    list->hide();

    QMenu menu(page.get());
    menu.addAction("打开文件夹");
    menu.addAction("复制路径");
    menu.popup(page->mapToGlobal(QPoint(40, 40)));
    ASSERT_TRUE(TestKit::WaitFor([&menu] { return menu.isVisible(); }));
    const QImage menuShot = TestKit::Screenshot(&menu, brand + "-Menu", "style");
    ASSERT_FALSE(menuShot.isNull());
    EXPECT_EQ(GroundOf(menuShot, &menu).name(), background.name()) << "menu";
    TestKit::ExpectReadable(&menu, brand + " menu", menuShot);
    menu.hide();
}

// A disabled button looks disabled: its text, and for a filled button its
// background, differ from the same button enabled. Every brand's dialog
// buttons, and the buttons of Palumo's node card.
TEST_P(StyleShots, DisabledButtonsLookDisabled)
{
    const QString brand = GetParam().name;
    std::unique_ptr<QWidget> page = GetParam().bare(brand);
    auto* dialog = new Dialog(page.get(), false);
    dialog->setWindowFlags(Qt::Widget);
    auto* card = new WgtPalumoNodeCard;
    card->setParent(page.get());
    auto* row = new QHBoxLayout(dialog);
    auto* cardRow = new QHBoxLayout(card);
    page->layout()->addWidget(dialog);
    page->layout()->addWidget(card);
    struct Pair {
        QAbstractButton* on;
        QAbstractButton* off;
        bool filled;
    };
    QList<Pair> pairs;
    const auto add = [&pairs](QHBoxLayout* layout, QWidget* parent, const char* name, bool tool, bool filled) {
        Pair pair{nullptr, nullptr, filled};
        for (QAbstractButton** slot : {&pair.on, &pair.off}) {
            QAbstractButton* button = tool ? static_cast<QAbstractButton*>(new QToolButton(parent))
                                           : static_cast<QAbstractButton*>(new QPushButton(parent));
            button->setObjectName(name);
            button->setText("登录");
            button->setFixedSize(88, 32);
            layout->addWidget(button);
            *slot = button;
        }
        pair.off->setEnabled(false);
        pairs << pair;
    };
    add(row, dialog, "btnOk", true, true);
    add(row, dialog, "btnCancel", true, false);
    if (brand == "Palumo") {
        add(cardRow, card, "btnLogin", false, false);
        add(cardRow, card, "btnCreateImage", false, false);
    }
    ApplySheets();
    page->show();
    const QImage shot = TestKit::Screenshot(page.get(), brand + "-DisabledButtons", "style");
    ASSERT_FALSE(shot.isNull());
    for (const Pair& pair : pairs) {
        const std::string name = brand.toStdString() + " " + pair.on->objectName().toStdString();
        const QColor onText = pair.on->palette().color(pair.on->foregroundRole());
        const QColor offText = pair.off->palette().color(QPalette::Disabled, pair.off->foregroundRole());
        EXPECT_NE(onText.name(), offText.name()) << name;
        // A filled button is greyed too.
        if (pair.filled) {
            EXPECT_NE(TestKit::TopOf(shot, page.get(), pair.on).name(),
                      TestKit::TopOf(shot, page.get(), pair.off).name())
                << name;
        }
    }
}

// An error box over a module root on a laptop's screen, in the brand's
// sheet: a long path and an e-mail address wrap inside the box's width, a
// text taller than the screen scrolls, and the box keeps its width and its
// buttons on the screen.
TEST_P(StyleShots, ErrorBoxKeepsItsWidthWrapsLongWordsAndScrollsATallText)
{
    const QRect free(0, 0, 1366, 728);
    TestKit::ScreenOfSize screen(QSize(1366, 768), free);
    ASSERT_TRUE(screen.Ok());
    const QString brand = GetParam().name;
    std::unique_ptr<QWidget> root = GetParam().bare(brand);
    root->resize(1200, 700);
    ApplySheets();
    root->show();

    const QString path =
        QStringLiteral("不能提交该文件 /home/customer/projects/archviz/2024/tower_block_b/scenes/final/"
                       "tower_block_b_lobby_night_camera_03_final_v12.max，请检查文件是否存在。");
    const QString address = QStringLiteral(
        "结果已发送到 render.results.for.the.whole.studio.team@very-long-company-name.example.com，请查收。");
    QString tall;
    for (int i = 0; i < 80; ++i)
        tall += QStringLiteral("第%1个文件上传失败：D:/projects/scene_%1.max\n").arg(i);
    struct Case {
        const char* name;
        QString text;
        bool scrolls;
    };
    const Case cases[] = {
        {"short", QStringLiteral("网络错误"), false},
        {"path", path, false},
        {"address", address, false},
        {"tall", tall, true},
    };
    QList<int> widths;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestKit::ModalDriver driver;
        driver.OnShown("MessageBox", [&](QWidget* window) {
            TestKit::SettleLayouts(window);
            widths << window->width();
            EXPECT_TRUE(free.contains(window->frameGeometry()));
            // No assertion returns before the box is closed: it would stay up.
            auto* ok = window->findChild<QToolButton*>("btnOk");
            EXPECT_TRUE(ok && free.contains(QRect(ok->mapToGlobal(QPoint()), ok->size())));
            auto* area = window->findChild<QScrollArea*>();
            const QScrollBar* bar = area ? area->verticalScrollBar() : nullptr;
            EXPECT_EQ(bar && bar->isVisible() && bar->maximum() > 0, c.scrolls);
            TestKit::Screenshot(window, QStringLiteral("%1-MessageBox-%2").arg(brand, c.name), "style");
            window->close();
        });
        MessageBox::ShowError(root.get(), QStringLiteral("上传失败"), c.text);
        EXPECT_EQ(driver.Handled(), 1);
    }
    ASSERT_EQ(widths.size(), 4);
    for (int width : widths)
        EXPECT_EQ(width, widths.first());
}

INSTANTIATE_TEST_SUITE_P(Brands, StyleShots,
                         ::testing::Values(Brand{"Vendrel", &BrandPage<WgtVendrel>, &BareRoot<WgtVendrel>},
                                           Brand{"Ostrick", &BrandPage<WgtOstrick>, &BareRoot<WgtOstrick>},
                                           Brand{"Palumo", &BrandPage<WgtPalumo>, &BareRoot<WgtPalumo>},
                                           Brand{"Zentiq", &BrandPage<WgtZentiq>, &BareRoot<WgtZentiq>}),
                         [](const auto& info) { return std::string(info.param.name); });

// Palumo's dialog title rule reaches only the title band's own title: the
// transfer cards inside the transfer dialog keep the brand's text colour,
// readable on their light tint.
TEST(StyleShotsPalumo, DialogTitleRuleLeavesTheTransferCardsTitles)
{
    auto root = std::make_unique<WgtPalumo>();
    (new QVBoxLayout(root.get()))->setContentsMargins(0, 0, 0, 0);
    StyleController::Register(root.get(), ":/StyleSheet/Palumo.qss");
    auto* transfer = new WgtPalumoTransfer(root.get());
    transfer->setWindowFlags(Qt::Widget);
    auto* layout = new QVBoxLayout(transfer);
    auto* band = new QWidget(transfer);
    band->setObjectName("wgtTitle");
    auto* title = new QLabel("传输列表", band);
    title->setObjectName("labTitle");
    (new QHBoxLayout(band))->addWidget(title);
    layout->addWidget(band);
    auto* card = new S3TransferCard("场景文件.max", transfer);
    layout->addWidget(card);
    root->layout()->addWidget(transfer);
    ApplySheets();
    root->show();
    const QImage shot = TestKit::Screenshot(root.get(), "Palumo-Transfer", "style");
    ASSERT_FALSE(shot.isNull());
    auto* cardTitle = card->findChild<QLabel*>("labTitle");
    ASSERT_NE(cardTitle, nullptr);
    EXPECT_EQ(title->palette().color(QPalette::WindowText).name(), QColor("#F0F0F0").name());
    EXPECT_EQ(cardTitle->palette().color(QPalette::WindowText).name(), QColor("#009284").name());
}

// Qt's own file dialog, non-native as the modules open it, at 800 x 500.
std::unique_ptr<QFileDialog> FileDialog(QWidget* parent)
{
    auto dialog = std::make_unique<QFileDialog>(parent, "选择文件", QDir::homePath());
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->resize(800, 500);
    return dialog;
}

// The colour of the dialog's margin, where only its own background shows.
QColor MarginOf(const QImage& shot)
{
    return QColor(shot.pixel(2, shot.height() - 3));
}

TEST(StyleShotsFileDialog, SavesQtsOwnDialogUnderTheBaseSheet)
{
    // The base sheet paints the dialog's background, where Qt's own is grey.
    const QColor background(QString::fromUtf8(StyleController::ReplaceColourTokens("${Background}")));
    ASSERT_TRUE(background.isValid());
    ApplySheets();
    const auto dialog = FileDialog(nullptr);
    dialog->show();
    const QImage shot = TestKit::Screenshot(dialog.get(), "FileDialog", "style");
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(shot.size(), QSize(800, 500));
    EXPECT_EQ(MarginOf(shot).name(), background.name());
    // Its tool buttons (back, up, new folder, views) have room for their
    // icons inside the sheet's padding: a wide padding left a dot of each.
    for (QToolButton* button : dialog->findChildren<QToolButton*>()) {
        if (!button->isVisible() || button->icon().isNull())
            continue;
        QStyleOptionToolButton option;
        option.initFrom(button);
        option.icon = button->icon();
        option.iconSize = button->iconSize();
        option.toolButtonStyle = Qt::ToolButtonIconOnly;
        const QSize needed =
            button->style()->sizeFromContents(QStyle::CT_ToolButton, &option, button->iconSize(), button);
        EXPECT_GE(button->width(), needed.width()) << button->objectName().toStdString();
    }

    // Opened over a module root, the brand's sheet keeps that background.
    const std::pair<const char*, std::unique_ptr<QWidget> (*)(const QString&)> brands[] = {
        {"Vendrel", &BrandPage<WgtVendrel>},
        {"Ostrick", &BrandPage<WgtOstrick>},
        {"Palumo", &BrandPage<WgtPalumo>},
        {"Zentiq", &BrandPage<WgtZentiq>}};
    for (const auto& [brand, build] : brands) {
        const std::unique_ptr<QWidget> root = build(brand);
        ApplySheets();
        const auto inner = FileDialog(root.get());
        inner->show();
        QApplication::processEvents();
        EXPECT_EQ(MarginOf(inner->grab().toImage()).name(), background.name()) << brand;
    }
}

} // namespace

#include "StyleShots.moc"
