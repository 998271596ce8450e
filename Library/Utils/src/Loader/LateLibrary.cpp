/*
 * Opens a shared library at run time and fills the caller's function pointers from it. On success
 * the handle stays open, since the pointers are valid only while the library is mapped.
 */
#include "Loader/LateLibrary.h"

#include <QByteArray>

#include <dlfcn.h>

#include <cstdlib>

namespace LateLibrary {

std::expected<void, QString> Load(const char* soname, const char* override, std::initializer_list<Symbol> symbols)
{
    const char* replaced = override ? std::getenv(override) : nullptr;
    // An override that is set but empty counts as not set.
    const QByteArray file = replaced && *replaced ? QByteArray(replaced) : QByteArray(soname);
    // RTLD_NOW makes a library whose own functions cannot be resolved fail here, not at a later
    // call.
    void* handle = dlopen(file.constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return std::unexpected(
            QString("无法加载 %1: %2").arg(QString::fromLocal8Bit(file), QString::fromLocal8Bit(dlerror())));
    for (const Symbol& symbol : symbols) {
        *symbol.address = dlsym(handle, symbol.name);
        if (!*symbol.address) {
            // None of it is used: a half-resolved table must not look usable.
            for (const Symbol& each : symbols)
                *each.address = nullptr;
            dlclose(handle);
            return std::unexpected(
                QString("%1 缺少函数 %2").arg(QString::fromLocal8Bit(file), QString::fromLatin1(symbol.name)));
        }
    }
    return {};
}

} // namespace LateLibrary
