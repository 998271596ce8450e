// The contrast check against pictures of real widgets: a text in a colour
// close to its ground is found, wherever the ground comes from; a readable
// one, and what is hidden or disabled, is not.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

#include <memory>

#include "Support/Contrast.h"
#include "Utils/TmplTableHeader.h"

namespace {

TEST(Contrast, RatioOfKnownPairs)
{
    const struct {
        const char* a;
        const char* b;
        double ratio;
    } cases[] = {{"#000000", "#FFFFFF", 21.0},
                 {"#FFFFFF", "#FFFFFF", 1.0},
                 {"#777777", "#FFFFFF", 4.48},
                 {"#FFFFFF", "#777777", 4.48},
                 {"#F0F0F0", "#1FAF67", 2.49}};
    for (const auto& c : cases)
        EXPECT_NEAR(TestKit::ContrastRatio(QColor(c.a), QColor(c.b)), c.ratio, 0.01) << c.a << " " << c.b;
}

TEST(Contrast, FindsTheTextsThatVanishIntoTheirGround)
{
    QWidget root;
    root.setObjectName("root");
    root.setStyleSheet("#root { background: #202020; } #card { background: #E8F4F2; }"
                       "#readable { color: #243A59; } #faint { color: #F0F0F0; } #hidden { color: #E8F4F2; }"
                       "#off { color: #E0E0E0; } QTableView { background: #E8F4F2; color: #EEEEEE; }");
    auto* layout = new QVBoxLayout(&root);
    auto* card = new QWidget;
    card->setObjectName("card");
    card->setAttribute(Qt::WA_StyledBackground);
    auto* inner = new QVBoxLayout(card);
    for (const char* name : {"readable", "faint", "hidden"}) {
        auto* label = new QLabel(QString("传输列表 %1").arg(name));
        label->setObjectName(name);
        inner->addWidget(label);
    }
    auto* off = new QPushButton("登录");
    off->setObjectName("off");
    off->setEnabled(false);
    inner->addWidget(off);
    QStandardItemModel model(2, 1);
    model.setItem(0, 0, new QStandardItem("场景文件.max"));
    auto* table = new QTableView;
    table->setModel(&model);
    inner->addWidget(table);
    layout->addWidget(card);
    root.findChild<QLabel*>("hidden")->hide();
    root.resize(400, 300);
    root.show();

    const QStringList low = TestKit::LowContrastTexts(&root);
    const QString all = low.join('\n');
    EXPECT_TRUE(all.contains("faint")) << all.toStdString();
    EXPECT_TRUE(all.contains("场景文件.max")) << all.toStdString();
    EXPECT_FALSE(all.contains("readable")) << all.toStdString();
    EXPECT_FALSE(all.contains("hidden")) << all.toStdString();
    EXPECT_FALSE(all.contains("登录")) << all.toStdString();
}

// A colour given by a brand passes below the level; the same text in a
// colour or on a fill no entry names is still found.
TEST(Contrast, GivenColoursPassOnlyWhereTheyMatch)
{
    using TestKit::GivenColour;
    const struct {
        const char* sheet;
        TestKit::GivenColours given;
        bool found;
    } cases[] = {
        {"color: #1FAF67; background: #FFFFFF;", {}, true},
        {"color: #1FAF67; background: #FFFFFF;", {{QColor("#1FAF67"), {}}}, false},
        // A fill vouches for the white text on it, not for a pale one.
        {"color: #FFFFFF; background: #21D68A;", {{{}, QColor("#21D68A")}}, false},
        {"color: #A8EFD0; background: #21D68A;", {{{}, QColor("#21D68A")}}, true},
        // A translucent fill matches what it makes over the ground; the opaque
        // colour does not.
        {"color: #FFFFFF; background: rgba(62, 142, 247, 216);", {{{}, QColor(62, 142, 247, 216)}}, false},
        {"color: #FFFFFF; background: rgba(62, 142, 247, 216);", {{{}, QColor("#3E8EF7")}}, true},
        // A pair holds for that text on that ground only.
        {"color: #496D65; background: rgba(0, 146, 132, 128);", {{QColor("#496D65"), QColor(0, 146, 132, 128)}}, false},
        {"color: #5F8A80; background: rgba(0, 146, 132, 128);", {{QColor("#496D65"), QColor(0, 146, 132, 128)}}, true},
        // Each brand's list is its own.
        {"color: #FFFFFF; background: #21D68A;", TestKit::BrandColours("VendrelLogin"), false},
        {"color: #FFFFFF; background: #21D68A;", TestKit::BrandColours("OstrickPage0"), true},
    };
    for (const auto& c : cases) {
        QWidget root;
        root.setObjectName("root");
        root.setStyleSheet("#root { background: #EDF5F7; }");
        auto* label = new QLabel("充值", &root);
        label->setObjectName("label");
        label->setStyleSheet(QString("QLabel { font-size: 20px; %1 }").arg(c.sheet));
        label->setGeometry(10, 10, 120, 40);
        root.resize(200, 80);
        root.show();
        QApplication::processEvents();
        const QStringList low = TestKit::LowContrastTexts(&root, {}, 3.0, c.given);
        EXPECT_EQ(!low.isEmpty(), c.found) << c.sheet << " " << c.given.size() << ": " << low.join('\n').toStdString();
    }
}

// A header that paints its titles itself is read by what it paints: a faint
// title under its own name, and not the model's number over the check box
// of its first section.
TEST(Contrast, ReadsTheTitlesAHeaderPaints)
{
    QTableWidget table;
    auto* header = new TmplTableHeader(&table);
    table.setHorizontalHeader(header);
    header->SetData({std::make_shared<TmplTableHeaderItem>("任务名称", nullptr, 160, 14, Qt::AlignLeft),
                     std::make_shared<TmplTableHeaderItem>("状态", nullptr, 120, 14, Qt::AlignLeft)});
    table.setColumnCount(3);
    table.setColumnWidth(0, 40);
    table.setColumnWidth(1, 160);
    table.setColumnWidth(2, 120);
    table.setStyleSheet("QHeaderView { background: #FEFEFE; color: #D8D8D8; }"
                        "QHeaderView::section { background: transparent; border: none; }"
                        "QHeaderView::indicator, QCheckBox::indicator { border: 1px solid #DDDDDD; }");
    table.resize(400, 200);
    table.show();
    QApplication::processEvents();

    const QString all = TestKit::LowContrastTexts(&table).join('\n');
    EXPECT_TRUE(all.contains("\"任务名称\"")) << all.toStdString();
    EXPECT_TRUE(all.contains("\"状态\"")) << all.toStdString();
    EXPECT_FALSE(all.contains("\"1\"")) << all.toStdString();
    EXPECT_FALSE(all.contains("\"2\"")) << all.toStdString();
}

} // namespace
