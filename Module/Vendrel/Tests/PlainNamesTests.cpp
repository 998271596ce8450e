// Names that customers, scenes or the service give are shown as text: the
// labels that show a bare name are plain text, and the analysis error dialog
// shows a failure that names a folder with the name as it is.
#include <QDir>
#include <QLabel>
#include <QTemporaryDir>
#include <QTextEdit>

#include "Model/TaskAnalysis.h"
#include "PagesTestKit.h"
#include "TaskEditor/WgtVendrelAnalysisError.h"
#include "TaskEditor/WgtVendrelCameraEditor.h"
#include "WgtVendrelRenderEnvCard.h"

namespace {

const QString kName = "<b>名字</b> & <i>x</i>";

class PlainNames : public VendrelTest::SessionTest {};

TEST_F(PlainNames, LabelsShowingANameAreText)
{
    bs::FindRenderConfigResp_RenderEnv env;
    env.set_display_name(kName.toStdString());
    WgtVendrelRenderEnvCard card;
    card.SetData(env);
    CameraArgs camera;
    camera.name = kName;
    WgtVendrelCameraEditor editor(pb::APP_TYPE_MAX, false, camera);

    const struct {
        const char* name;
        QLabel* label;
    } cases[] = {
        {"render environment card", card.findChild<QLabel*>("labName")},
        {"software of the card", card.findChild<QLabel*>("labAppVer")},
        {"camera editor title", editor.findChild<QLabel*>("labTitle")},
    };
    for (const auto& c : cases) {
        ASSERT_NE(c.label, nullptr) << c.name;
        EXPECT_EQ(c.label->textFormat(), Qt::PlainText) << c.name;
    }
    EXPECT_EQ(card.findChild<QLabel*>("labName")->text(), kName);
    EXPECT_EQ(editor.findChild<QLabel*>("labTitle")->text(), kName);
}

TEST_F(PlainNames, TheAnalysisErrorDialogShowsAFolderNameAsItIs)
{
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    // A task folder without tips.json: the failure names the folder.
    const QString folder = work.path() + "/" + kName;
    ASSERT_TRUE(QDir().mkpath(folder));
    auto task = Model::TaskAnalysis::New(pb::APP_TYPE_MAX, folder + "/a.max", nullptr);
    task->LoadTips(folder);
    ASSERT_EQ(task->Snapshot().status, 3);

    WgtVendrelAnalysisError dialog(task);
    auto* text = dialog.findChild<QTextEdit*>("textEdit");
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->toPlainText().contains(folder)) << text->toPlainText().toStdString();
}

} // namespace
