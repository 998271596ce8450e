/*
 * Exercises StyleController through its static calls: the tests write small sheets into a
 * temporary directory, register widgets with them and compare the resulting style sheets with
 * literal text. The registry and the application's sheet outlive a single test, so what one test
 * applies is still there for the next. That makes order matter: the test of deferred application
 * needs a process in which neither ApplyBase nor Init has run, and googletest runs a suite's tests
 * in the order they are defined unless told to shuffle.
 */
#include <gtest/gtest.h>
#include <glog/logging.h>

#include <QApplication>
#include <QEvent>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QTemporaryDir>
#include <QWidget>

#include <mutex>
#include <vector>

#include "StyleController.h"

namespace {

// Collects the ERROR lines glog writes while it is installed.
class ErrorSink : public google::LogSink {
public:
    // glog keeps the bare pointer, so the sink must stay at one address until the destructor
    // removes it.
    ErrorSink() { google::AddLogSink(this); }
    ~ErrorSink() override { google::RemoveLogSink(this); }
    void send(google::LogSeverity severity, const char*, const char*, int, const google::LogMessageTime&,
              const char* message, size_t length) override
    {
        if (severity != google::GLOG_ERROR)
            return;
        // glog calls send on the thread that logs, which may be a worker, while the test thread
        // reads the lines.
        std::lock_guard lock(mutex_);
        // The length is passed on because glog does not promise a terminating null.
        lines_.emplace_back(message, length);
    }
    std::vector<std::string> Lines()
    {
        std::lock_guard lock(mutex_);
        return lines_;
    }

private:
    std::mutex mutex_;
    std::vector<std::string> lines_;
};

class StyleControllerTest : public ::testing::Test {
protected:
    // Writes a sheet and returns its full path. The file is closed when the function returns, so
    // the text is on disk before anyone opens the path; a repeated name overwrites the earlier
    // sheet.
    QString Sheet(const QString& name, const QByteArray& text)
    {
        const QString path = dir_.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(text);
        return path;
    }
    // googletest builds a new fixture for each test, so names cannot clash between tests; the
    // directory is deleted with the fixture.
    QTemporaryDir dir_;
};

} // namespace

TEST(ColourTokens, ReplacesExactlyTheEightKnownTokens)
{
    // The rows cover neighbouring tokens with nothing between them, a token inside a CSS comment,
    // and near misses in case, name or braces, which must come back unchanged.
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"a{color:${Color};}", "a{color:#496D65;}"},
        {"${Background}${ShadowBackground}${BlankArea}", "#FFFFFFrgba(0,0,0,96)#EDF5F7"},
        {"${SubColor} ${Hover} ${Selected} ${Separator}", "#919191 #F0F0F0 #E0E0E0 #EBEBEB"},
        {"/* ${Color} in a comment */", "/* #496D65 in a comment */"},
        {"${color} ${COLOR}", "${color} ${COLOR}"},
        {"${Unknown} $Color {Color}", "${Unknown} $Color {Color}"},
        {"no tokens at all", "no tokens at all"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StyleController::ReplaceColourTokens(c.in), QByteArray(c.out)) << c.in;
}

TEST_F(StyleControllerTest, BeforeInitRegisterAppliesOnlyAtTheNextChangeAndTheLastPathWins)
{
    QWidget widget;
    StyleController::Register(&widget, Sheet("one.qss", "QWidget{color:${Color};}"));
    EXPECT_TRUE(widget.styleSheet().isEmpty());

    StyleController::Register(&widget, Sheet("two.qss", "QLabel{color:${SubColor};}"));
    StyleController::ChangeStyleSheet();
    EXPECT_EQ(widget.styleSheet(), "QLabel{color:#919191;}");

    // A second change reads the same registration again: the result stays that of two.qss and
    // one.qss does not return.
    StyleController::ChangeStyleSheet();
    EXPECT_EQ(widget.styleSheet(), "QLabel{color:#919191;}");
}

TEST_F(StyleControllerTest, MissingSheetLogsAndKeepsThePreviousSheet)
{
    QWidget widget;
    QWidget other;
    widget.setStyleSheet("QWidget{margin:1px;}");
    StyleController::Register(&widget, dir_.filePath("missing.qss"));
    // A second widget with a readable sheet shows that one failed read does not stop the others.
    StyleController::Register(&other, Sheet("other.qss", "QWidget{padding:2px;}"));

    ErrorSink sink;
    StyleController::ChangeStyleSheet();
    EXPECT_EQ(widget.styleSheet(), "QWidget{margin:1px;}");
    EXPECT_EQ(other.styleSheet(), "QWidget{padding:2px;}");

    int failures = 0;
    // rfind with position 0 is a prefix test; its bool adds 1 for a match and 0 for any other
    // error line.
    for (const auto& line : sink.Lines())
        failures += line.rfind("文件读取失败 ", 0) == 0;
    EXPECT_EQ(failures, 1);
}

TEST_F(StyleControllerTest, DestroyedWidgetIsDroppedFromTheRegistry)
{
    const QString path = Sheet("gone.qss", "QWidget{color:red;}");
    auto* widget = new QWidget;
    StyleController::Register(widget, path);
    delete widget;
    StyleController::ChangeStyleSheet(); // must not touch the dead widget

    QWidget fresh;
    EXPECT_TRUE(fresh.styleSheet().isEmpty());
}

namespace {

// Counts the style changes its widgets receive.
class StyleChangeCounter : public QObject {
public:
    int count = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        count += event->type() == QEvent::StyleChange;
        // False lets the event travel on, so counting does not alter how the widgets react.
        return false;
    }
};

} // namespace

// Runs before StyleInit: the host applies the base sheet before it builds the
// pages, a module root registered then gets its sheet before its pages, and
// Init restyles none of them again (over a deep, polished tree that took
// seconds).
TEST_F(StyleControllerTest, BaseAppliedBeforeThePagesIsNotAppliedAgainByInit)
{
    StyleController::ApplyBase();
    const QString base = qApp->styleSheet();
    EXPECT_TRUE(base.contains("font-family")) << base.left(200).toStdString();
    EXPECT_FALSE(base.contains("${"));
    // QFont::substitute returns the name it was given when no substitute is set, so a different
    // result proves one was registered.
    EXPECT_NE(QFont::substitute("Alibaba PuHuiTi 2.0 55 Regular"), "Alibaba PuHuiTi 2.0 55 Regular");

    // A module root registers first, then builds its pages under its sheet.
    QWidget module;
    StyleController::Register(&module, Sheet("module.qss", "QLabel{color:${SubColor};}"));
    // No ChangeStyleSheet has run since Register: once the base sheet is applied, registering is
    // enough.
    EXPECT_EQ(module.styleSheet(), "QLabel{color:#919191;}");
    QWidget* page = new QWidget(&module);
    QWidget* cell = new QWidget(page);
    QWidget other;
    QWidget* otherCell = new QWidget(&other);
    module.ensurePolished();
    other.ensurePolished();
    // Guards the zero count below: it would prove little if the widgets had not been polished
    // before Init.
    ASSERT_TRUE(cell->testAttribute(Qt::WA_WState_Polished));
    StyleChangeCounter counter;
    // The filters go in after polishing, so the style changes of the set-up are not counted.
    for (QWidget* widget : {&module, page, cell, &other, otherCell})
        widget->installEventFilter(&counter);

    StyleController::Init();
    EXPECT_EQ(counter.count, 0);
    EXPECT_EQ(qApp->styleSheet(), base);
    EXPECT_EQ(module.styleSheet(), "QLabel{color:#919191;}");
}

TEST(StyleInit, RegistersTheFontAndAppliesTheBaseSheet)
{
    ErrorSink sink;
    StyleController::Preload(); // the font is added on a worker; Init waits for it
    StyleController::Init();
    // The streamed part is evaluated only when the check fails, so front() is never called on an
    // empty list.
    EXPECT_TRUE(sink.Lines().empty()) << sink.Lines().front();

    EXPECT_TRUE(QFile::exists(":/Font/Alibaba_PuHuiTi_2.0_55_Regular_55_Regular.ttf"));
    EXPECT_NE(QFont::substitute("Alibaba PuHuiTi 2.0 55 Regular"), "Alibaba PuHuiTi 2.0 55 Regular");

    const QString sheet = qApp->styleSheet();
    EXPECT_TRUE(sheet.contains("background: #EDF5F7")) << "BlankArea must be replaced";
    EXPECT_FALSE(sheet.contains("${"));
}

// Runs after StyleInit: a page built after the first expose is styled at
// once, and no other registered widget is styled again.
TEST_F(StyleControllerTest, AfterInitRegisterStylesThatWidgetAloneAtOnce)
{
    // With its own Init call the test also holds when it is run alone.
    StyleController::Init();
    QWidget early;
    StyleController::Register(&early, Sheet("early.qss", "QWidget{color:${Color};}"));
    early.setStyleSheet("QWidget{margin:3px;}"); // what a restyle of everything would undo

    QWidget late;
    StyleController::Register(&late, Sheet("late.qss", "QLabel{color:${SubColor};}"));
    EXPECT_EQ(late.styleSheet(), "QLabel{color:#919191;}");
    // Had the second Register restyled everything, early would be back at its file's text,
    // QWidget{color:#496D65;}.
    EXPECT_EQ(early.styleSheet(), "QWidget{margin:3px;}");
}
