// The local batch analysis with the fake DCC: what a report, a crash or an
// exit without report does to the row, and the command line of every type.
#include <gtest/gtest.h>

#include <QDir>
#include <QJsonArray>

#include <Platform/Paths.h>

#include "Analysis/AnalysisCommand.h"
#include "Analysis/Analyzer.h"
#include "AnalysisTestKit.h"

namespace {

using namespace VendrelTest;

using AnalysisImplTest = AnalysisTest;

// A tip's content is an array of lines even when there is just one.
QJsonObject Tip(const QString& title, const QString& line)
{
    return QJsonObject{{"title", title}, {"content", QJsonArray{line}}};
}

// The gravest kind of tip decides the state: none gives 6, warnings alone give 4, and an error
// gives 3 even with a warning beside it. Tips that cannot be read count as a failure too, also 3.
TEST_F(AnalysisImplTest, AReportMovesTheRowAsTipsSay)
{
    struct Case {
        const char* name;
        QJsonObject scene;
        int status;
        // Whether taskInfo.json must end up with the project, group and node type chosen in
        // LocalTask.
        bool choiceWritten;
    };
    const QList<Case> cases{
        {"clean", {{"mode", "report"}, {"tips", QJsonObject{}}}, 6, true},
        {"warnings",
         {{"mode", "report"}, {"tips", QJsonObject{{"warning", QJsonArray{Tip("贴图", "a.png")}}}}},
         4,
         true},
        {"errors",
         {{"mode", "report"},
          {"tips", QJsonObject{{"error", QJsonArray{Tip("缺少插件", "x")}}, {"warning", QJsonArray{Tip("w", "y")}}}}},
         3,
         false},
        {"broken tips", {{"mode", "brokenTips"}}, 3, false},
    };
    for (int i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.name);
        const auto task = LocalTask(pb::APP_TYPE_BLD, WriteScene(QString(c.name) + ".blend", c.scene), dcc);
        Analyzer::Instance()->Push(task);
        // Waits for the folder as well as the state: a run that ends without a report also reaches
        // 3, but leaves the folder empty.
        ASSERT_TRUE(WaitFor([&] { return Snap(task).status == c.status && !Snap(task).resultDir.isEmpty(); }));
        // The process has ended with its report: the state stands.
        ASSERT_TRUE(WaitFor([&] { return EventsNamed("end").size() == i + 1; }));
        // The fake's log grows over the whole test, so case i waits for i + 1 "end" events; the
        // third case, i = 2, waits for three.
        const auto row = Snap(task);
        EXPECT_EQ(row.status, c.status);
        EXPECT_TRUE(QDir(row.resultDir).dirName().startsWith("vendrel_"));
        EXPECT_EQ(QFileInfo(row.resultDir).path(), QDir::tempPath());
        // Only the failed state promises a message here, so the warning case is not held to one.
        if (c.status == 3) {
            EXPECT_FALSE(row.message.isEmpty());
        }
        const QJsonObject info = ReadObject(row.resultDir + "/taskInfo.json");
        const QJsonObject scene = info.value("SceneInfo").toObject();
        // This member comes from the fake's own file; its survival shows that the choice is merged
        // into the file rather than written over it.
        EXPECT_EQ(info.value("FakeDcc").toObject().value("kept").toBool(), true);
        EXPECT_EQ(scene.value("CgFileName").toString(), QString(c.name) + ".blend");
        // LocalTask chose 20, 5 and 3. In the failed cases the file keeps its own ProjectId, 999,
        // and gains no HardwareId, which shows that the choice was not written.
        if (c.choiceWritten) {
            EXPECT_EQ(scene.value("ProjectId").toInt(), 20);
            EXPECT_EQ(scene.value("ProjectGroupId").toInt(), 5);
            EXPECT_EQ(scene.value("HardwareId").toInt(), 3);
        } else {
            EXPECT_EQ(scene.value("ProjectId").toInt(), 999);
            EXPECT_FALSE(scene.contains("HardwareId"));
        }
    }
}

// A crash and an orderly exit look the same to the user when no report came: state 3, the
// program's path followed by the fixed text, and no result folder.
TEST_F(AnalysisImplTest, AnEndWithoutReportFailsWithTheCrashText)
{
    for (const char* mode : {"crash", "exit"}) {
        SCOPED_TRACE(mode);
        const auto task = LocalTask(pb::APP_TYPE_BLD, WriteScene(QString(mode) + ".blend", {{"mode", mode}}), dcc);
        Analyzer::Instance()->Push(task);
        ASSERT_TRUE(WaitForStatus(task, 3));
        const auto row = Snap(task);
        EXPECT_EQ(row.message, dcc + kCrashText);
        EXPECT_TRUE(row.resultDir.isEmpty());
    }
}

// A report settles the row: the crash that follows neither turns state 6 into 3 nor adds the crash
// text.
TEST_F(AnalysisImplTest, AReportThenACrashKeepsTheReportedState)
{
    const auto task = LocalTask(pb::APP_TYPE_BLD, WriteScene("a.blend", {{"mode", "reportThenCrash"}}), dcc);
    Analyzer::Instance()->Push(task);
    // The event only shows that the fake is about to crash or has crashed, not that the analyzer
    // has dealt with it. Checking the row now could pass too early.
    ASSERT_TRUE(WaitForEvent("crash"));
    // The worker is free again once the crashed process is reaped.
    const auto after = LocalTask(pb::APP_TYPE_BLD, WriteScene("b.blend", {{"mode", "exit"}}), dcc);
    Analyzer::Instance()->Push(after);
    // Runs go one at a time, so the second task's failure proves that the first run's end has been
    // handled.
    ASSERT_TRUE(WaitForStatus(after, 3));
    EXPECT_EQ(Snap(task).status, 6);
    EXPECT_TRUE(Snap(task).message.isEmpty());
}

// Checks the exact argument list that arrives in the started process, not just the one that was
// built.
TEST_F(AnalysisImplTest, TheCommandTableAsTheDccSeesIt)
{
    // The scene paths below are not written to disk, so the fake cannot learn its mode from them;
    // the environment tells it to exit without a report.
    qputenv("FAKE_DCC_MODE", "exit");
    const QString scripts = Platform::Paths::FromWindows("C:/ProgramData/Kestrune/scripts");
    struct Case {
        pb::AppType type;
        QString executable;
        QString scene;
        QStringList arguments;
    };
    // Max gets its scene path with backslashes, the others with forward slashes. The space in "a
    // b.c4d" needs no quotes, as the path has to arrive as one argument.
    const QList<Case> cases{
        {pb::APP_TYPE_MAX,
         "3dsMax.exe",
         "D:/work/shot/a.max",
         {"-silent", "-mip", "-U", "MAXScript", appFolder + "/maxscript/vdl_analyseStartup.ms", "-l",
          "D:\\work\\shot\\a.max"}},
        {pb::APP_TYPE_C4D,
         "Cinema 4D.exe",
         "D:/c4d/a b.c4d",
         {"-nogui", "-parallel", "-vdlanalysis", "D:/c4d/a b.c4d"}},
        {pb::APP_TYPE_MYA,
         "bin/mayabatch.exe",
         "D:/maya/a.mb",
         {"D:/maya/a.mb", "-command",
          "python(\"import sys, os; sys.path.append('" + scripts + "/maya'); import mayaAnalyse\")"}},
        {pb::APP_TYPE_BLD,
         "blender.exe",
         "D:/blend/a.blend",
         {"--background", "D:/blend/a.blend", "--python", scripts + "/blender/vdl_startup.py"}},
        {pb::APP_TYPE_UE,
         "Engine/Binaries/Win64/UnrealEditor-Cmd.exe",
         "D:/ue/a.uproject",
         {"D:/ue/a.uproject", "-run=pythonscript", "-script=" + scripts + "/ue/vdl_startup.py"}},
        {pb::APP_TYPE_HOUDINI,
         "bin/hython.exe",
         "D:/hou/a.hip",
         {scripts + "/houdini/vdl_startup.py", "--file", "D:/hou/a.hip"}},
        {pb::APP_TYPE_CV, "scripts/cv/cvAnalyzer.exe", "D:/cv/a.cv", {"-file", "D:/cv/a.cv"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.executable.toStdString());
        // Puts the fake at the executable's usual relative place, for example
        // appFolder/dcc/bin/mayabatch.exe for Maya.
        const QString executable = InstallDcc(c.executable);
        const auto task = LocalTask(c.type, c.scene, executable);
        Analyzer::Instance()->Push(task);
        ASSERT_TRUE(WaitForStatus(task, 3));
        // Earlier cases have left their own "start" events in the log, so the last one is this
        // case's.
        const auto starts = EventsNamed("start");
        ASSERT_FALSE(starts.isEmpty());
        EXPECT_EQ(starts.last().value("args").toVariant().toStringList(), c.arguments);
        EXPECT_EQ(Snap(task).message, executable + kCrashText);
    }
}

// State 6 needs a report, and the fake only learns to report by reading the scene file;
// FAKE_DCC_MODE is unset in SetUp. Reaching 6 therefore proves that the backslashed path led to
// the file.
TEST_F(AnalysisImplTest, TheMaxSceneFileIsFoundThroughItsBackslashedPath)
{
    const QString executable = InstallDcc("3dsMax.exe");
    const auto task = LocalTask(pb::APP_TYPE_MAX, WriteScene("a.max", {{"mode", "report"}}), executable);
    Analyzer::Instance()->Push(task);
    ASSERT_TRUE(WaitForStatus(task, 6));
    // The scene path is the last argument for Max, as the command table test shows.
    const QString last = EventsNamed("start").last().value("args").toArray().last().toString();
    EXPECT_FALSE(last.contains('/'));
}

// Covers a known type without a command and a number, 42, outside the table. The task fails with
// the type's number in its message, 5 for APP_TYPE_SU, and the empty log shows that no process was
// started, although the scene asks for a report.
TEST_F(AnalysisImplTest, ATypeOutsideTheTableFailsAtOnce)
{
    EXPECT_FALSE(AnalysisArguments(pb::APP_TYPE_SU, "a.skp").has_value());
    EXPECT_FALSE(AnalysisArguments(42, "a.skp").has_value());
    const auto task = LocalTask(pb::APP_TYPE_SU, WriteScene("a.skp", {{"mode", "report"}}), dcc);
    Analyzer::Instance()->Push(task);
    ASSERT_TRUE(WaitForStatus(task, 3));
    EXPECT_EQ(Snap(task).message, "错误的软件类型: 5");
    EXPECT_TRUE(Events().isEmpty());
}

} // namespace
