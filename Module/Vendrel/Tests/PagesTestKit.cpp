/*
 * Runs the module widget over the fake service and supplies the replies and widget probes that
 * page tests share. A test fixture moves the process's folders first, then starts the session and
 * the message box sink; the widget is built when a test first asks for it, and signing in drives
 * the real login form with replies queued beforehand. The colour checks find their widget through
 * one lookup, which reports a missing widget itself. The render configurations are numbered by
 * list position, so the names, the software and the environments have to agree on those numbers.
 */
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
    // URL handlers belong to the whole process, one per scheme, so the destructor has to unset the
    // same schemes. Qt calls "Open" by its name, so renaming it or making it a plain method breaks
    // the catching without a compile error.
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
    // The position is the app type: RenderConfig casts the index to pb::AppType, so "Maya" at
    // index 2 becomes type 2. Inserting or reordering names shifts the types that the software and
    // environments below refer to by number.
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

namespace {

struct Plugin {
    int id;
    const char* name;
    bool isRender;
    // Pairs of version id and shown name. Environments refer to these version ids, not to the
    // plug-in's own id.
    QList<QPair<int, const char*>> versions;
};

void AddSoftware(bs::FindRenderConfigResp& reply, int id, int appType, const char* version, const char* name,
                 const QList<Plugin>& plugins)
{
    auto* software = reply.add_software_list();
    software->set_id(id);
    software->set_app_type(static_cast<pb::AppType>(appType));
    software->set_app_ver(version);
    software->set_display_name(name);
    for (const Plugin& plugin : plugins) {
        auto* entry = software->add_plugin_list();
        entry->set_id(plugin.id);
        entry->set_display_name(plugin.name);
        entry->set_is_render(plugin.isRender);
        for (const auto& [versionId, versionName] : plugin.versions) {
            auto* added = entry->add_version_list();
            added->set_id(versionId);
            added->set_display_name(versionName);
        }
    }
}

void AddEnv(bs::FindRenderConfigResp& reply, int id, int appType, int appId, const char* name,
            const QList<int>& versions, bool isDefault)
{
    auto* env = reply.add_render_env_list();
    env->set_id(id);
    env->set_app_type(static_cast<pb::AppType>(appType));
    env->set_app_id(appId);
    env->set_display_name(name);
    // Nothing checks these ids against the software list. {1001, 1021} under software 11 means
    // V-Ray 6.1 with Forest 8.
    for (int version : versions)
        env->add_plugin_version_id_list(version);
    env->set_is_default(isDefault);
}

} // namespace

bs::FindRenderConfigResp RenderConfigWithEnvs()
{
    bs::FindRenderConfigResp reply = RenderConfig();
    AddSoftware(reply, 11, 0, "2024", "3ds Max 2024",
                {{101, "V-Ray", true, {{1001, "V-Ray 6.1"}, {1002, "V-Ray 6.2"}}},
                 {102, "Corona", true, {{1011, "Corona 10"}}},
                 {103, "Forest Pack", false, {{1021, "Forest 8"}, {1022, "Forest 9"}}}});
    AddSoftware(reply, 12, 0, "2023", "3ds Max 2023", {{104, "Arnold", true, {{1031, "Arnold 5"}}}});
    AddSoftware(reply, 21, 3, "4.1", "Blender 4.1", {{201, "Cycles", true, {{2001, "Cycles 4.1"}}}});
    AddSoftware(reply, 31, 2, "2024", "Maya 2024", {{301, "MtoA", true, {{3001, "MtoA 5"}}}});
    AddSoftware(reply, 71, 7, "2", "Vantage 2", {});
    // The arguments are environment id, app type and software id: 3, 3, 21 is environment 3 for
    // Blender 4.1. The default is the second of the two 3ds Max entries but the first of the two
    // Blender ones, so taking the first entry instead of the flagged one gives a wrong result for
    // 3ds Max. Maya and Vantage have no default, and Vantage has no plug-in versions either.
    AddEnv(reply, 1, 0, 11, "Max 常用", {1001, 1021}, false);
    AddEnv(reply, 2, 0, 12, "Max 旧版", {1031}, true);
    AddEnv(reply, 3, 3, 21, "Blender 默认", {2001}, true);
    AddEnv(reply, 4, 3, 21, "Blender 备用", {2001}, false);
    AddEnv(reply, 5, 2, 31, "Maya", {3001}, false);
    AddEnv(reply, 6, 7, 71, "Vantage", {}, false);
    for (const auto& [id, name] : QList<QPair<int, const char*>>{{7, "项目甲"}, {8, "项目乙"}}) {
        auto* group = reply.add_project_group_list();
        group->set_id(id);
        group->set_display_name(name);
    }
    return reply;
}

bool WaitDeleted(const QPointer<QObject>& object)
{
    return VendrelTest::WaitFor([&object] {
        // The null receiver covers every object of this thread, so other objects waiting for
        // deletion go as well, not just the watched one.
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

QWidget* Visible(QWidget* root, const QString& name)
{
    // Splits at the first slash and recurses, so "a/b/c" finds `a`, then `b` in it, then `c`. Only
    // the first visible outer widget is searched; a later one of the same name is not tried.
    if (const int slash = name.indexOf('/'); slash > 0) {
        QWidget* outer = Visible(root, name.left(slash));
        return outer == nullptr ? nullptr : Visible(outer, name.mid(slash + 1));
    }
    if (root->objectName() == name && root->isVisible())
        return root;
    // A name can occur on several pages. isVisible is false for a widget whose parent is hidden,
    // so matches on pages not in front are passed over.
    for (QWidget* child : root->findChildren<QWidget*>(name)) {
        if (child->isVisible())
            return child;
    }
    ADD_FAILURE() << "no visible " << name.toStdString();
    return nullptr;
}

void ExpectTopColour(const QImage& shot, QWidget* root, const QString& name, const QColor& colour, int depth)
{
    QWidget* part = Visible(root, name);
    // A missing part has already been reported by Visible. A null picture has no pixels to
    // compare, so the check ends there.
    if (part == nullptr || shot.isNull())
        return;
    EXPECT_EQ(TestKit::TopOf(shot, root, part, depth).name().toStdString(), colour.name().toStdString())
        << name.toStdString();
}

void ExpectColourAt(const QImage& shot, QWidget* root, const QString& name, QPoint point, const QColor& colour)
{
    QWidget* part = Visible(root, name);
    if (part == nullptr || shot.isNull())
        return;
    // Each axis is converted separately: {10, -10} in a part 300 pixels high becomes (10, 290),
    // and -1 in a width of 100 becomes 99.
    const QPoint at(point.x() < 0 ? part->width() + point.x() : point.x(),
                    point.y() < 0 ? part->height() + point.y() : point.y());
    EXPECT_EQ(TestKit::PixelOf(shot, root, part, at).name().toStdString(), colour.name().toStdString())
        << name.toStdString();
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
    // Stops before any page exists if Qt did not take up the new variable; the pages would
    // otherwise clear folders in the real temporary folder.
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

// Tests may call this again after signing in, so BuildPages has to bear repeated calls on the same
// widget. Styling, sizing and the wait for the window happen only while it is not visible.
WgtVendrel* ModuleTest::Module()
{
    WgtVendrel* module = WgtVendrel::Instance(nullptr);
    // As the host does after its first picture.
    module->BuildPages();
    if (!module->isVisible()) {
        StyleController::Init();
        module->resize(1200, 720);
        module->show();
        // A fatal assertion needs a void function, so a window that is never exposed is recorded
        // and the widget is returned all the same.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(module));
    }
    return module;
}

void ModuleTest::LoginThroughForm(const bs::FindRenderConfigResp& config)
{
    // The replies must be in place before the click below sends the login. Push answers one call,
    // while Set stays for later ones; the 100 seconds in the sync reply keep the next asset sync
    // pass out of a short test.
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
    // Page 1 is the main page. A fatal failure here leaves only this helper, and the calling test
    // runs on unless it checks for it.
    ASSERT_TRUE(VendrelTest::WaitFor([module] { return module->currentIndex() == 1; }));
}

} // namespace PagesTest
