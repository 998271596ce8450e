// The contrast check against pictures of real widgets: a text in a colour
// close to its ground is found, wherever the ground comes from; a readable
// one, and what is hidden or disabled, is not.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

#include "Support/Contrast.h"

namespace {

TEST(Contrast, RatioOfKnownPairs)
{
    const struct {
        const char* a;
        const char* b;
        double ratio;
    } cases[] = {{"#000000", "#FFFFFF", 21.0}, {"#FFFFFF", "#FFFFFF", 1.0}, {"#777777", "#FFFFFF", 4.48},
                 {"#FFFFFF", "#777777", 4.48}, {"#F0F0F0", "#1FAF67", 2.49}};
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

} // namespace
