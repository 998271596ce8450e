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
class LinkCatcher : public QObject
{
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
// Saves `widget` as build/screenshots/<name>.png; the picture.
QImage SaveScreenshot(QWidget* widget, const QString& name);
class ModuleTest : public VendrelTest::SessionTest
{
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
