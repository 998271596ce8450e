#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTableWidget>
#include <QToolButton>
#include <QWidget>

#include <tuple>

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

// A wrapped label breaks lines between words: a path or an address wider
// than the label runs past its edge however tall the label is; with
// zero-width spaces in it, or as Chinese text, it wraps and fits.
TEST(TextFit, AWrappedLabelWhoseWordRunsPastItsEdgeIsReported)
{
    const QString path = QStringLiteral("/home/customer/projects/tower_block_b/scenes/lobby_night_camera_03.max");
    QString broken;
    for (const QChar c : path)
        broken += QString(c) + QChar(0x200B);
    struct Case {
        const char* name;
        QString text;
        Qt::TextFormat format;
        bool cut;
    };
    const Case cases[] = {
        {"lblPath", QStringLiteral("无法读取文件 ") + path, Qt::PlainText, true},
        {"lblAddress", QStringLiteral("已发送到 render.results.for.the.studio@very-long-company-name.example.com"),
         Qt::PlainText, true},
        {"lblRichPath", QStringLiteral("<b>无法读取文件</b> ") + path, Qt::RichText, true},
        {"lblBrokenPath", QStringLiteral("无法读取文件 ") + broken, Qt::PlainText, false},
        {"lblSentence", kLong + kLong + kLong, Qt::PlainText, false},
    };
    QWidget window;
    window.resize(600, 1000);
    int top = 0;
    for (const Case& c : cases) {
        auto* label = new QLabel(c.text, &window);
        label->setObjectName(c.name);
        label->setTextFormat(c.format);
        label->setWordWrap(true);
        // Tall enough for its lines: only the width can be short.
        label->setGeometry(0, top, 160, label->heightForWidth(160) + 10);
        top += label->height() + 10;
    }
    window.show();
    QApplication::processEvents();
    const QStringList clipped = TestKit::ClippedTexts(&window);
    for (const Case& c : cases)
        EXPECT_EQ(Names(clipped, QStringLiteral("%1 [wrapped]").arg(c.name)), c.cut)
            << c.name << ": " << clipped.join('\n').toStdString();
    EXPECT_FALSE(Names(clipped, "wraps to")) << clipped.join('\n').toStdString();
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

// A list item as wide as its text runs past the list's right edge: with no
// scroll bar to reach the rest, it is cut there unless its tool tip holds it.
TEST(TextFit, AListItemPastTheViewsEdgeIsCutUnlessItsWholeTextIsTheToolTip)
{
    for (const auto& [policy, tip, cut] :
         {std::tuple{Qt::ScrollBarAlwaysOff, false, true}, std::tuple{Qt::ScrollBarAlwaysOff, true, false},
          std::tuple{Qt::ScrollBarAsNeeded, false, false}}) {
        SCOPED_TRACE(tip);
        SCOPED_TRACE(policy);
        QStandardItemModel model;
        auto* item = new QStandardItem(kLong);
        if (tip)
            item->setToolTip(kLong);
        model.appendRow(item);
        QListView list;
        list.setObjectName("lstVersions");
        list.setModel(&model);
        list.setHorizontalScrollBarPolicy(policy);
        list.resize(100, 100);
        list.show();
        QApplication::processEvents();
        const QStringList clipped = TestKit::ClippedTexts(&list);
        EXPECT_EQ(Names(clipped, "lstVersions [row 0, column 0]"), cut) << clipped.join('\n').toStdString();
    }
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
        {QStringLiteral("   相机/层"), 60, 14, true}, // the leading blanks take room too
        {QStringLiteral("帧数"), 40, 11, false},
        {QStringLiteral("帧数"), 40, 20, true}, // the column's own size, not the header's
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

namespace {

// Paints a picture over its left part and tells the kit where.
class PaintsAPicture : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    Q_INVOKABLE QVariantList PaintedPictureRects() const { return {QRect(0, 0, 40, 40)}; }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(0, 0, 40, 40, Qt::darkGreen); }
};

// Paints a word turned across its top-left corner, `down` pixels in from
// the corner, and tells the kit what and where.
class PaintsAText : public QWidget {
    Q_OBJECT
public:
    PaintsAText(int down, QWidget* parent)
        : QWidget(parent)
        , down(down)
    {
        QFont small = font();
        small.setPixelSize(11);
        setFont(small);
    }
    Q_INVOKABLE QVariantList PaintedTexts() const
    {
        QTransform turn;
        turn.rotate(-45);
        turn.translate(-48, down);
        return {QVariantMap{
            {"text", QStringLiteral("默认")}, {"font", font()}, {"baseline", QPointF(37, 16)}, {"transform", turn}}};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QVariantMap text = PaintedTexts().first().toMap();
        painter.setTransform(qvariant_cast<QTransform>(text["transform"]));
        painter.drawText(text["baseline"].toPointF(), text["text"].toString());
    }

private:
    int down;
};

QPixmap Picture(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::darkGreen);
    return pixmap;
}

} // namespace

// A combo box's current text must fit beside its arrow.
TEST(TextFit, ACurrentComboTextCutBesideTheArrowIsReported)
{
    QWidget window;
    window.resize(600, 100);
    auto combo = [&](const QString& name, int width) {
        auto* box = new QComboBox(&window);
        box->setObjectName(name);
        box->addItems({kLong, QStringLiteral("短")});
        box->setGeometry(0, 0, width, 30);
        return box;
    };
    combo("cbWide", 590);
    QComboBox* narrow = combo("cbNarrow", 90);
    window.show();
    QApplication::processEvents();
    QStringList clipped = TestKit::ClippedTexts(&window);
    EXPECT_EQ(clipped.size(), 1) << clipped.join('\n').toStdString();
    EXPECT_TRUE(Names(clipped, "cbNarrow")) << clipped.join('\n').toStdString();

    narrow->setCurrentIndex(1); // a short current text fits, whatever the other items
    EXPECT_TRUE(TestKit::ClippedTexts(&window).isEmpty()) << TestKit::ClippedTexts(&window).join('\n').toStdString();
}

// Pictures beside a text pass; over it (a label's picture, an icon, one a
// parent paints) they are reported. A label's picture behind the widgets in
// it is their background.
TEST(TextFit, APictureOverATextIsReported)
{
    struct Case {
        const char* name;
        bool over;
    };
    const Case cases[] = {{"Beside", false}, {"Over", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int left = c.over ? 10 : 44; // the pictures end at 40
        QWidget window;
        window.resize(600, 200);
        auto text = [&](const QString& name, int y) {
            auto* label = new QLabel(QStringLiteral("名称"), &window);
            label->setObjectName(name);
            label->setGeometry(left, y, 200, 40);
            return label;
        };
        text("lblUnderPicture", 0);
        auto* picture = new QLabel(&window);
        picture->setPixmap(Picture(40));
        picture->setGeometry(0, 0, 40, 40);
        text("lblUnderIcon", 50);
        auto* icon = new QToolButton(&window);
        icon->setIcon(Picture(32));
        icon->setIconSize({32, 32});
        icon->setGeometry(0, 50, 40, 40);
        auto* painter = new PaintsAPicture(&window);
        painter->setGeometry(0, 100, 300, 40);
        auto* painted = new QLabel(QStringLiteral("名称"), painter);
        painted->setObjectName("lblUnderPainted");
        painted->setGeometry(left, 0, 200, 40);
        auto* background = new QLabel(&window);
        background->setPixmap(Picture(40));
        background->setScaledContents(true);
        background->setGeometry(0, 150, 300, 40);
        auto* onBackground = new QLabel(QStringLiteral("名称"), background);
        onBackground->setObjectName("lblOnBackground");
        onBackground->setGeometry(10, 0, 200, 40);
        for (QLabel* label : window.findChildren<QLabel*>())
            label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        window.show();
        QApplication::processEvents();

        const QStringList clipped = TestKit::ClippedTexts(&window);
        for (const char* name : {"lblUnderPicture", "lblUnderIcon", "lblUnderPainted"})
            EXPECT_EQ(Names(clipped, name), c.over) << name << ": " << clipped.join('\n').toStdString();
        EXPECT_FALSE(Names(clipped, "lblOnBackground")) << clipped.join('\n').toStdString();
        EXPECT_EQ(clipped.size(), c.over ? 3 : 0) << clipped.join('\n').toStdString();
    }
}

// A text a widget paints itself, turned across its corner: near the corner
// its ends run past the edges.
TEST(TextFit, APaintedTextPastItsWidgetsEdgeIsReported)
{
    for (const auto& [down, cut] : {std::pair{3, true}, std::pair{14, false}}) {
        SCOPED_TRACE(down);
        QWidget window;
        window.resize(200, 200);
        auto* corner = new PaintsAText(down, &window);
        corner->setObjectName("wgtCorner");
        corner->setGeometry(10, 10, 100, 100);
        window.show();
        QApplication::processEvents();
        const QStringList clipped = TestKit::ClippedTexts(&window);
        EXPECT_EQ(Names(clipped, "wgtCorner [painted]"), cut) << clipped.join('\n').toStdString();
        EXPECT_EQ(clipped.size(), cut ? 1 : 0) << clipped.join('\n').toStdString();
    }
}

// A view whose last row runs past its bottom needs a scroll bar to reach it.
TEST(TextFit, ALastRowCutWithoutAScrollBarIsReported)
{
    struct Case {
        int rows;
        Qt::ScrollBarPolicy policy;
        bool cut;
    };
    const Case cases[] = {
        {3, Qt::ScrollBarAlwaysOff, false},
        {10, Qt::ScrollBarAlwaysOff, true},
        {10, Qt::ScrollBarAsNeeded, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rows);
        SCOPED_TRACE(c.policy);
        QTableWidget table(c.rows, 1);
        table.setObjectName("tblRows");
        table.verticalHeader()->setDefaultSectionSize(40);
        table.verticalHeader()->hide();
        table.horizontalHeader()->hide();
        table.setVerticalScrollBarPolicy(c.policy);
        table.resize(300, 200);
        table.show();
        QApplication::processEvents();
        const QStringList clipped = TestKit::ClippedTexts(&table);
        EXPECT_EQ(Names(clipped, QStringLiteral("tblRows [row %1]").arg(c.rows - 1)), c.cut)
            << clipped.join('\n').toStdString();
        EXPECT_EQ(clipped.size(), c.cut ? 1 : 0) << clipped.join('\n').toStdString();
    }
}

#include "TextFitTests.moc"
