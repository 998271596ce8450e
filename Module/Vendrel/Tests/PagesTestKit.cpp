#include "PagesTestKit.h"

#include <QBuffer>
#include <QDesktopServices>
#include <QDir>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <StyleController.h>

#include <Utils/Settings.h>

#include "Analysis/ScriptUpdate.h"
#include "Common/AppFolder.h"
#include "Controller/Controller.h"
#include "Download/SyncDownloader.h"
#include "Main/TestRoots.h"

#include "WgtVendrel.h"

namespace PagesTest {

LinkCatcher::LinkCatcher(const QStringList& schemes)
    : schemes(schemes)
{
    for (const QString& scheme : schemes)
        QDesktopServices::setUrlHandler(scheme, this, "Open");
}

LinkCatcher::~LinkCatcher()
{
    for (const QString& scheme : schemes)
        QDesktopServices::unsetUrlHandler(scheme);
}

void LinkCatcher::Open(const QUrl& url)
{
    urls << url;
}

QStringList AppTypeNames()
{
    return {"3ds Max", "Cinema 4D", "Maya", "Blender", "Unreal", "SketchUp", "Houdini", "Vantage"};
}

bs::FindRenderConfigResp RenderConfig()
{
    bs::FindRenderConfigResp reply;
    reply.mutable_basic()->set_ok(true);
    const QStringList names = AppTypeNames();
    for (int type = 0; type < names.size(); ++type) {
        auto* entry = reply.add_software_type_list();
        entry->set_app_type(static_cast<pb::AppType>(type));
        entry->set_display_name(names[type].toStdString());
    }
    return reply;
}

bool WaitDeleted(const QPointer<QObject>& object)
{
    return VendrelTest::WaitFor([&object] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return object.isNull();
    });
}

QByteArray Png(const QColor& colour)
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

void SaveScreenshot(QWidget* widget, const QString& name)
{
    QApplication::processEvents();
    const QImage image = widget->grab().toImage();
    ASSERT_FALSE(image.isNull()) << name.toStdString();
    const QString dir = qEnvironmentVariable("DOCK_TEST_BINARY_DIR") + "/screenshots";
    QDir().mkpath(dir);
    EXPECT_TRUE(image.save(dir + "/" + name + ".png")) << name.toStdString();
}

void ModuleTest::SetUp()
{
    // The pages clear scratch folders in the temporary folder and write
    // under the home folder: both private to this test process.
    for (const char* variable : {"TMPDIR", "HOME"}) {
        const QString path = TestKit::TestRoot() + "/" + QString::fromLatin1(variable).toLower();
        QDir().mkpath(path);
        qputenv(variable, QFile::encodeName(path));
    }
    ASSERT_TRUE(QDir::tempPath().startsWith(TestKit::TestRoot()));
    SessionTest::SetUp();
    sink = std::make_unique<MessageBoxSink>();
    // The module installs start-up scripts from the application folder and
    // asks the update service once it starts: a private folder, and a
    // service that is down unless a test says otherwise.
    SetAppFolder(TestKit::TestRoot() + "/app");
    Settings::Instance()->Set(Controller::ModuleKey(), ScriptUpdate::kUpdateHost,
                              QString("http://127.0.0.1:%1").arg(TestKit::ClosedPort()));
}

void ModuleTest::TearDown()
{
    // The automatic download must not poll the next test's service.
    Download::SyncDownloader::Shutdown();
    SessionTest::TearDown();
    SetAppFolder(QString());
}

WgtVendrel* ModuleTest::Module()
{
    WgtVendrel* module = WgtVendrel::Instance(nullptr);
    if (!module->isVisible()) {
        StyleController::Init();
        module->resize(1200, 720);
        module->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(module));
    }
    return module;
}

void ModuleTest::LoginThroughForm(const bs::FindRenderConfigResp& config)
{
    fake.Push("Login", VendrelTest::LoginReply("token-0123456789abcdef-rest"));
    fake.Push("FindRenderConfig", config);
    fake.Set("SyncAsset", VendrelTest::SyncReply(100));
    WgtVendrel* module = Module();
    auto* user = module->findChild<QLineEdit*>("leUser");
    auto* pass = module->findChild<QLineEdit*>("lePass");
    ASSERT_NE(user, nullptr);
    ASSERT_NE(pass, nullptr);
    user->setText("customer");
    pass->setText("secret");
    module->findChild<QToolButton*>("btnLogin")->click();
    ASSERT_TRUE(VendrelTest::WaitFor([module] { return module->currentIndex() == 1; }, std::chrono::seconds(10)));
}

} // namespace PagesTest
