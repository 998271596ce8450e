// The Vendrel sandbox: sign in with the demo account through the real login
// page and visit every tab of the main page; a scene dropped on the main page
// goes through analysis, upload, rendering and the automatic download.
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTest>

#include <Utils/MessageBoxSink.h>
#include <Utils/OperateButton.h>

#include "Main/TestRoots.h"
#include "ModalDriver/DropFiles.h"
#include "ModalDriver/ModalDriver.h"
#include "SandboxTestKit.h"
#include "Support/Files.h"
#include "Support/Wait.h"

namespace {

using namespace std::chrono_literals;

class VendrelSandbox : public SandboxTest::SandboxTest {};

TEST_F(VendrelSandbox, DemoAccountSignsInAndEveryTabShowsItsDemoRows)
{
    Start("Vendrel");
    Screenshot("VendrelLogin");
    SignIn();
    QWidget* main = nullptr;
    ASSERT_TRUE(TestKit::WaitFor([&] { return (main = Visible<QWidget>("WgtVendrelMain")); }, 30s));
    auto* pages = main->findChild<QStackedWidget*>("stackedWidget");
    ASSERT_NE(pages, nullptr);
    // Each page and the least of the demo's rows it lists (0: a page without a list).
    const std::pair<const char*, int> shown[] = {{"VendrelUnderway", 3},  {"VendrelCompleted", 2},
                                                 {"VendrelDeleted", 1},   {"VendrelAnalysis", 0},
                                                 {"VendrelRenderEnv", 0}, {"VendrelSettings", 0}};
    ASSERT_EQ(pages->count(), 6);
    for (int index = 0; index < 6; ++index) {
        pages->setCurrentIndex(index);
        const auto [name, rows] = shown[index];
        if (rows > 0)
            EXPECT_TRUE(ShowsRows(pages->widget(index), rows)) << name;
        else
            EXPECT_TRUE(TestKit::WaitFor([&] { return pages->widget(index)->isVisible(); }));
        Screenshot(name);
    }
}

void Click(QWidget* window, const char* name)
{
    auto* button = window->findChild<QAbstractButton*>(name);
    ASSERT_NE(button, nullptr) << name;
    button->click();
}

// The files named `name` under `folder`, but not under `skipped` (if named).
QStringList FilesNamed(const QString& folder, const QString& name, const QString& skipped = QString())
{
    QStringList found;
    QDirIterator it(folder, {name}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (skipped.isEmpty() || !path.startsWith(skipped))
            found << path;
    }
    return found;
}

// The upload button of the shown list row that names `fileName`, once it is
// on show (the analysis of the row succeeded).
OperateButton* UploadButtonOfRow(QWidget* page, const QString& fileName)
{
    for (auto* table : page->findChildren<QTableWidget*>()) {
        if (!table->isVisible())
            continue;
        for (int row = 0; row < table->rowCount(); ++row) {
            bool named = false;
            OperateButton* upload = nullptr;
            for (int column = 0; column < table->columnCount(); ++column) {
                QWidget* cell = table->cellWidget(row, column);
                if (!cell)
                    continue;
                QList<QLabel*> labels = cell->findChildren<QLabel*>();
                if (auto* label = qobject_cast<QLabel*>(cell))
                    labels << label;
                for (auto* label : labels)
                    named = named || label->text() == fileName;
                auto* button = cell->findChild<OperateButton*>("btnUpload");
                if (button && button->isVisible() && button->IsContentShown())
                    upload = button;
            }
            if (named && upload)
                return upload;
        }
    }
    return nullptr;
}

// The error boxes shown so far, one a line.
std::string Errors(const MessageBoxSink& boxes)
{
    QStringList lines;
    for (const auto& box : boxes.Shown(MessageBoxSink::Kind::Error))
        lines << box.title + ": " + box.text;
    return lines.join('\n').toStdString();
}

TEST_F(VendrelSandbox, ADroppedSceneIsAnalysedUploadedRenderedAndItsResultDownloaded)
{
    MessageBoxSink boxes;
    // The 3ds Max installation is the fake DCC under the executable's name;
    // the scene tells it what its analysis reports: the scene with one
    // texture to upload and one camera.
    const QString work = TestKit::TestRoot() + "/dropped";
    const QString install = work + "/3dsMax 2022";
    QDir().mkpath(install);
    ASSERT_TRUE(QFile::copy(FAKE_DCC_PATH, install + "/3dsMax.exe"));
    QFile::setPermissions(install + "/3dsMax.exe", QFile::permissions(FAKE_DCC_PATH));
    const QString scene = work + "/scenes/drop.max";
    const QString texture = work + "/scenes/maps/wood.png";
    TestKit::WriteFile(texture, "wood pixels");
    const QJsonObject upload{
        {"AssetsType", QJsonArray{"MaxFile", "Textures"}},
        {"MaxFile", QJsonArray{QJsonObject{{"Local", scene}, {"Server", "/D/scenes/drop.max"}}}},
        {"Textures", QJsonArray{QJsonObject{{"Local", texture}, {"Server", "/D/scenes/maps/wood.png"}}}},
    };
    const QJsonObject taskInfo{
        {"SceneInfo", QJsonObject{{"CgFileName", "drop.max"}, {"CurrentRender", "Vray"}}},
        {"AllCameras", QJsonArray{QJsonObject{{"Name", "CamDrop"},
                                              {"isAct", true},
                                              {"Width", 640},
                                              {"Height", 360},
                                              {"RendFrames", "1-3"},
                                              {"RendOutputPath", "D:/out"}}}},
    };
    const QJsonObject report{{"mode", "report"},
                             {"files", QJsonObject{{"upload.json", upload}, {"taskInfo.json", taskInfo}}}};
    TestKit::WriteFile(scene, QJsonDocument(report).toJson());

    Start("Vendrel");
    SignIn();
    QWidget* main = nullptr;
    ASSERT_TRUE(TestKit::WaitFor([&] { return (main = Visible<QWidget>("WgtVendrelMain")); }, 30s));

    // The drop asks for the render environment, then the analysis runs.
    TestKit::ModalDriver driver;
    driver.OnShown("WgtVendrelRenderEnvSelector", [&install](QWidget* window) {
        window->findChild<QLineEdit*>("leAppPath")->setText(install);
        Click(window, "btnOk");
    });
    driver.OnShown("WgtVendrelTaskArgsEditor", [](QWidget* window) { Click(window, "btnOk"); });
    ASSERT_TRUE(TestKit::DropFiles(main, {scene}));
    OperateButton* uploadButton = nullptr;
    ASSERT_TRUE(TestKit::WaitFor([&] { return (uploadButton = UploadButtonOfRow(main, "drop.max")); }, 60s))
        << "the analysis did not finish";
    Screenshot("VendrelDropAnalysed");

    // Its upload button opens the task editor, whose submission starts the upload.
    QTest::mouseClick(uploadButton, Qt::LeftButton);
    ASSERT_EQ(driver.Handled(), 2) << "the selector and the task editor; " << Errors(boxes);

    // The service renders the new task frame by frame and stores the results,
    // which the client fetches into the save folder on its own.
    const QString rendered = root + "/services/vendrel/rendered";
    QStringList frames;
    for (int frame = 1; frame <= 3; ++frame)
        frames << QString("drop_CamDrop_%1.png").arg(frame, 4, 10, QChar('0'));
    QMap<QString, QString> downloaded; // name -> path in the save folder
    const bool arrived = TestKit::WaitFor(
        [&] {
            for (const QString& name : frames) {
                const QStringList found = FilesNamed(root, name, root + "/services/");
                if (!found.isEmpty())
                    downloaded[name] = found.first();
            }
            return downloaded.size() == frames.size();
        },
        150s);
    Screenshot("VendrelDropRendered");
    ASSERT_TRUE(arrived) << "downloaded: " << QStringList(downloaded.keys()).join(", ").toStdString();
    for (const QString& name : frames) {
        const QStringList copies = FilesNamed(rendered, name);
        ASSERT_EQ(copies.size(), 1) << name.toStdString();
        EXPECT_TRUE(downloaded[name].contains("/渲染结果/")) << downloaded[name].toStdString();
        EXPECT_EQ(TestKit::ReadFile(downloaded[name]), TestKit::ReadFile(copies.first())) << name.toStdString();
    }
    EXPECT_EQ(Errors(boxes), "");
}

} // namespace
