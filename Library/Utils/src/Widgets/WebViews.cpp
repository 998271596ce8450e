#include "Utils/WebViews.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>

#include <dlfcn.h>
#include <glog/logging.h>

namespace WebViews {
namespace {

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
