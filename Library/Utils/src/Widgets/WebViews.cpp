#include "Utils/WebViews.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLibrary>
#include <QOpenGLContext>
#include <QSurfaceFormat>

#include <dlfcn.h>
#include <glog/logging.h>

// QtGui's own setter of the context every later context shares with; what
// QGuiApplication calls at start when Qt::AA_ShareOpenGLContexts is set.
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);

namespace WebViews {
namespace {

QOpenGLContext* shareContext = nullptr;

void DropShareContext()
{
    if (QOpenGLContext::globalShareContext() == shareContext)
        qt_gl_set_global_share_context(nullptr);
    delete shareContext;
    shareContext = nullptr;
}

// The web engine renders through a GL context shared with Qt's. Qt makes
// that context at start when asked to, and the GL driver with it: about a
// seventh of a second before the window can show. Made here instead, on
// the GUI thread, before the first late library (each brings the web
// engine) is loaded; the engine finds it as if made at start.
void ShareGlContexts()
{
    if (QOpenGLContext::globalShareContext() || !qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    shareContext = new QOpenGLContext;
    shareContext->setFormat(QSurfaceFormat::defaultFormat());
    // As Qt's own: where the platform has no GL, the engine draws in software.
    shareContext->create();
    qAddPostRoutine(DropShareContext);
    // Qt::AA_ShareOpenGLContexts is not set now (Qt warns that it is too
    // late): the engine and Qt's GL widgets read the context itself.
    qt_gl_set_global_share_context(shareContext);
}

// The folder of libUtils: the late libraries are built and installed beside
// it, while the executables that link it live in other folders (tests).
QString UtilsFolder()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&UtilsFolder), &info) == 0 || !info.dli_fname)
        return QString();
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
}

} // namespace

QFunctionPointer Resolve(const char* name, const char* symbol)
{
    ShareGlContexts();
    // Never unloaded: the widgets it makes live until the process ends.
    QLibrary library(QDir(UtilsFolder()).filePath(QStringLiteral("lib%1.so").arg(QString::fromLatin1(name))));
    library.setLoadHints(QLibrary::PreventUnloadHint);
    if (!library.load()) {
        LOG(ERROR) << "加载库失败 " << library.errorString().toStdString();
        return nullptr;
    }
    QFunctionPointer function = library.resolve(symbol);
    if (!function)
        LOG(ERROR) << "库中没有 " << symbol << " " << library.errorString().toStdString();
    return function;
}

WebFrame* NewFrame(QWidget* parent, const QUrl& url)
{
    using Make = WebFrame* (*)(QWidget*, const QUrl&);
    static const auto make = reinterpret_cast<Make>(Resolve("UtilsWeb", "UtilsWebNewFrame"));
    return make ? make(parent, url) : nullptr;
}

} // namespace WebViews
