// An analysis row's message is rich text (the tips are built as such): a
// failure text that names a folder or a program keeps the name as text.
#include <gtest/gtest.h>

#include <QDir>
#include <QTextDocument>

#include "Analysis/Analyzer.h"
#include "AnalysisTestKit.h"

namespace {

using namespace VendrelTest;

using AnalysisMessageText = AnalysisTest;

// What a rich-text view of `html` shows.
QString Shown(const QString& html)
{
    QTextDocument document;
    document.setHtml(html);
    return document.toPlainText();
}

TEST_F(AnalysisMessageText, FailureTextsNamingFoldersAndProgramsStayText)
{
    // A DCC that ends without a report, installed under a folder whose name
    // reads as markup.
    const QString program = InstallDcc("<b>dcc</b> & co/blender.exe");
    const auto crashed = LocalTask(pb::APP_TYPE_BLD, WriteScene("crash.blend", {{"mode", "crash"}}), program);
    Analyzer::Instance()->Push(crashed);
    ASSERT_TRUE(WaitForStatus(crashed, 3));
    EXPECT_EQ(Shown(Snap(crashed).message), program + kCrashText);

    // A task folder without tips.json: the read error names the folder.
    const QString folder = work.path() + "/<i>shot</i>";
    ASSERT_TRUE(QDir().mkpath(folder));
    auto unread = Model::TaskAnalysis::New(pb::APP_TYPE_BLD, folder + "/a.blend", nullptr);
    unread->LoadTips(folder);
    const auto row = Snap(unread);
    EXPECT_EQ(row.status, 3);
    EXPECT_TRUE(Shown(row.message).contains(folder)) << row.message.toStdString();
}

} // namespace
