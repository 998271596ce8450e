#pragma once
// Shared helpers of the page tests: the module widget over the fake service
// with message boxes caught, a recorder of opened web links, the render
// configuration the fake gives, and screenshots.
#include <QColor>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <memory>

#include <Utils/MessageBoxSink.h>

#include "SessionTestKit.h"
#include "bs_proto.pb.h"
#include "Support/Screenshot.h"

class WgtVendrel;
class QWidget;

namespace PagesTest {

// Records what QDesktopServices::openUrl opens over its schemes (http and
// https unless told otherwise).
class LinkCatcher : public QObject {
    Q_OBJECT

public:
    explicit LinkCatcher(const QStringList& schemes = {"https", "http"});
    ~LinkCatcher() override;
    QList<QUrl> urls;

private:
    QStringList schemes;

public slots:
    void Open(const QUrl& url);
};

// The eight app-type names of the fake's render configuration.
QStringList AppTypeNames();
bs::FindRenderConfigResp RenderConfig();
// RenderConfig with software, renderer and plug-in versions, environments of
// 3ds Max (ids 1, 2; 2 the default), Blender (3 default, 4), Maya (5) and
// app type 7 (6), and the project groups 7 and 8.
bs::FindRenderConfigResp RenderConfigWithEnvs();
// Waits until `object` is gone, running the deferred deletions that a
// nested wait does not run.
bool WaitDeleted(const QPointer<QObject>& object);
// A small PNG of one colour.
QByteArray Png(const QColor& colour);
// Colours the module's sheets paint, sampled by the screenshot tests.
namespace Sheet {
inline const QColor kBrand{"#1FAF67"};      // buttons, borders and marks
inline const QColor kDialog{"#EDF5F7"};     // the module's dialogs
inline const QColor kBox{"#F8F8FA"};        // message and download boxes
inline const QColor kRecharge{"#21D68A"};   // the user bar's recharge button
inline const QColor kBackground{"#FFFFFF"}; // cards and panels
inline const QColor kHover{"#F0F0F0"};      // the user details' buttons
} // namespace Sheet
// The first visible widget named `name` among `root` and its children; null,
// with a test failure, when there is none. "outer/inner" names the first
// visible `inner` within the first visible `outer`.
QWidget* Visible(QWidget* root, const QString& name);
// Expects `colour` in `shot`, a picture of `root`, in the middle of the top
// edge of `root`'s visible child `name`, `depth` pixels down: the background
// or border a sheet gives it.
void ExpectTopColour(const QImage& shot, QWidget* root, const QString& name, const QColor& colour, int depth = 2);
// The same at `point` of the child; a negative coordinate counts from its
// right or bottom edge (-1: the last pixel).
void ExpectColourAt(const QImage& shot, QWidget* root, const QString& name, QPoint point, const QColor& colour);
class ModuleTest : public VendrelTest::SessionTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // The module widget, shown and styled.
    WgtVendrel* Module();
    // Signs in through the login page's form and waits for the main page;
    // the service answers the render configuration with `config`.
    void LoginThroughForm(const bs::FindRenderConfigResp& config = RenderConfig());

    std::unique_ptr<MessageBoxSink> sink;
};

} // namespace PagesTest
