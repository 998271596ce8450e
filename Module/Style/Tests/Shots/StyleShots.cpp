// Dresses the widget gallery in each brand's sheet, as the module root
// widgets are dressed, saves one picture per brand (plus Qt's own file dialog
// under the base sheet) under build/screenshots/, and checks that the brand
// sheet reached the widgets and the base sheet the file dialog, over every
// module root: a gallery or a dialog in Qt's default look fails.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QRegularExpression>
#include <QStyleOptionToolButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

#include "Gallery/Gallery.h"
#include "StyleController.h"
#include "Support/Screenshot.h"
#include "Utils/MessageBox.h"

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

struct Brand {
    const char* name;
    std::unique_ptr<QWidget> (*build)(const QString&);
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

INSTANTIATE_TEST_SUITE_P(Brands, StyleShots,
                         ::testing::Values(Brand{"Vendrel", &BrandPage<WgtVendrel>},
                                           Brand{"Ostrick", &BrandPage<WgtOstrick>},
                                           Brand{"Palumo", &BrandPage<WgtPalumo>},
                                           Brand{"Zentiq", &BrandPage<WgtZentiq>}),
                         [](const auto& info) { return std::string(info.param.name); });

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
        const QSize needed = button->style()->sizeFromContents(QStyle::CT_ToolButton, &option, button->iconSize(), button);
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
