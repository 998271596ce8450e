#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTableWidget>
#include <QToolButton>
#include <QWidget>

#include "Support/TextFit.h"
#include "Utils/TmplTableHeader.h"

namespace {

const QString kLong = QStringLiteral("一段放不下的很长的中文说明文字");

bool Names(const QStringList& clipped, const QString& name)
{
    for (const QString& line : clipped)
        if (line.contains(name))
            return true;
    return false;
}

} // namespace

// Each widget kind, once with room for its text and once too narrow; the
// cut ones, and only they, are reported.
TEST(TextFit, ReportsEveryKindOfWidgetTooNarrowForItsText)
{
    QWidget window;
    window.resize(600, 400);
    struct Case {
        QWidget* wide;
        QWidget* narrow;
    };
    auto label = [&](const QString& name, const QString& text, int width) {
        auto* w = new QLabel(text, &window);
        w->setObjectName(name);
        w->setGeometry(0, 0, width, 30);
        return w;
    };
    auto push = [&](const QString& name, int width) {
        auto* w = new QPushButton(kLong, &window);
        w->setObjectName(name);
        w->setGeometry(0, 40, width, 30);
        return w;
    };
    auto tool = [&](const QString& name, int width) {
        auto* w = new QToolButton(&window);
        w->setText(kLong);
        w->setObjectName(name);
        w->setGeometry(0, 80, width, 30);
        return w;
    };
    auto check = [&](const QString& name, int width) {
        auto* w = new QCheckBox(kLong, &window);
        w->setObjectName(name);
        w->setGeometry(0, 120, width, 30);
        return w;
    };
    const Case cases[] = {
        {label("lblWide", kLong, 590), label("lblNarrow", kLong, 60)},
        {label("lblRichWide", "<b>" + kLong + "</b>", 590), label("lblRichNarrow", "<b>" + kLong + "</b>", 60)},
        {push("btnWide", 590), push("btnNarrow", 60)},
        {tool("tbWide", 590), tool("tbNarrow", 60)},
        {check("chkWide", 590), check("chkNarrow", 60)},
    };
    // A label whose right part lies beyond its parent's edge is cut too.
    auto* box = new QWidget(&window);
    box->setObjectName("boxEdge");
    box->setGeometry(0, 160, 100, 30);
    auto* beyond = new QLabel(kLong, box);
    beyond->setObjectName("lblBeyondEdge");
    beyond->setGeometry(0, 0, 590, 30);
    // A button without text, narrower than its style's margins, cuts nothing.
    auto* bare = new QCheckBox(&window);
    bare->setObjectName("chkBare");
    bare->setGeometry(0, 200, 4, 4);
    // Elided by the code that set it: fits.
    label("lblElided", QStringLiteral("一段放不下…"), 80);

    window.show();
    QApplication::processEvents();
    const QStringList clipped = TestKit::ClippedTexts(&window);
    for (const Case& c : cases) {
        EXPECT_FALSE(Names(clipped, c.wide->objectName())) << clipped.join('\n').toStdString();
        EXPECT_TRUE(Names(clipped, c.narrow->objectName())) << c.narrow->objectName().toStdString();
    }
    EXPECT_TRUE(Names(clipped, "boxEdge/lblBeyondEdge")) << clipped.join('\n').toStdString();
    EXPECT_FALSE(Names(clipped, "lblElided"));
    EXPECT_EQ(clipped.size(), 6) << clipped.join('\n').toStdString();
}

// A header's fixed text must fit its section; a cell's longer text may be
// elided when its whole text is the tool tip.
TEST(TextFit, TablesReportNarrowHeadersAndCellsWithoutTheirWholeText)
{
    QStandardItemModel model(2, 2);
    model.setHorizontalHeaderLabels({QStringLiteral("名称"), kLong});
    model.setItem(0, 0, new QStandardItem(kLong));
    auto* withTip = new QStandardItem(kLong);
    withTip->setToolTip(kLong);
    model.setItem(1, 0, withTip);
    QTableView table;
    table.setObjectName("tblTasks");
    table.setModel(&model);
    table.horizontalHeader()->setObjectName("hdrTasks");
    table.setColumnWidth(0, 60);
    table.setColumnWidth(1, 60);
    table.resize(300, 200);
    table.show();
    QApplication::processEvents();

    const QStringList clipped = TestKit::ClippedTexts(&table);
    EXPECT_EQ(clipped.size(), 2) << clipped.join('\n').toStdString();
    EXPECT_TRUE(Names(clipped, "section 1")) << clipped.join('\n').toStdString();
    EXPECT_TRUE(Names(clipped, "row 0, column 0")) << clipped.join('\n').toStdString();

    table.setColumnWidth(0, 400);
    table.setColumnWidth(1, 400);
    QApplication::processEvents();
    EXPECT_TRUE(TestKit::ClippedTexts(&table).isEmpty()) << TestKit::ClippedTexts(&table).join('\n').toStdString();
}

// A header that paints its titles from its own column descriptors, each in
// its own font size and 4 px in from the section's edges, while the model
// holds no titles: a title cut in its section is reported.
TEST(TextFit, ATemplateHeaderReportsTheTitlesItPaintsCutShort)
{
    struct Column {
        QString title;
        int width;
        int fontSize;
        bool cut;
    };
    const Column columns[] = {
        {QStringLiteral("状态"), 100, 14, false},
        {kLong, 60, 14, true},
        {QStringLiteral("   相机/层"), 60, 14, true},  // the leading blanks take room too
        {QStringLiteral("帧数"), 40, 11, false},
        {QStringLiteral("帧数"), 40, 20, true},  // the column's own size, not the header's
    };
    QTableWidget table;
    auto* header = new TmplTableHeader(&table);
    header->setObjectName("hdrTemplate");
    table.setHorizontalHeader(header);
    QList<std::shared_ptr<TmplTableHeaderItem>> items;
    for (const Column& column : columns)
        items << std::make_shared<TmplTableHeaderItem>(column.title, nullptr, column.width, column.fontSize,
                                                       Qt::AlignLeft);
    header->SetData(items);
    table.setColumnCount(items.size() + 1);
    table.setColumnWidth(0, 40);
    for (int i = 0; i < items.size(); ++i)
        table.setColumnWidth(i + 1, columns[i].width);
    table.resize(600, 200);
    table.show();
    QApplication::processEvents();

    const QStringList clipped = TestKit::ClippedTexts(&table);
    for (int i = 0; i < items.size(); ++i)
        EXPECT_EQ(Names(clipped, QStringLiteral("hdrTemplate [section %1]").arg(i + 1)), columns[i].cut)
            << i << ": " << clipped.join('\n').toStdString();

    for (int i = 0; i < items.size(); ++i)
        table.setColumnWidth(i + 1, 400);
    QApplication::processEvents();
    EXPECT_TRUE(TestKit::ClippedTexts(&table).isEmpty()) << TestKit::ClippedTexts(&table).join('\n').toStdString();
}

// A text lengthened just before the check leaves its label at the old width
// until the layouts of its ancestors have run, one posted request per level:
// measured after they run, it fits.
TEST(TextFit, ALabelLengthenedInNestedLayoutsIsMeasuredAfterTheyRun)
{
    QWidget window;
    window.resize(600, 100);
    QWidget* parent = &window;
    for (int level = 0; level < 4; ++level) {
        auto* child = new QWidget(parent);
        auto* layout = new QHBoxLayout(parent);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(child);
        layout->addStretch();
        parent = child;
    }
    auto* layout = new QHBoxLayout(parent);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(QStringLiteral("名称"), parent);
    label->setObjectName("lblGrows");
    layout->addWidget(label);
    window.show();
    QApplication::processEvents();
    TestKit::SettleLayouts(&window);
    ASSERT_TRUE(TestKit::ClippedTexts(&window).isEmpty());

    label->setText(kLong);
    QApplication::processEvents();
    EXPECT_TRUE(Names(TestKit::ClippedTexts(&window), "lblGrows")) << "one pass answers one level only";
    TestKit::SettleLayouts(&window);
    EXPECT_TRUE(TestKit::ClippedTexts(&window).isEmpty()) << TestKit::ClippedTexts(&window).join('\n').toStdString();
}
