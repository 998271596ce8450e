#pragma once
// A system library opened at its first use instead of at start: linked, it
// and everything it needs would be mapped and relocated before every host's
// main. Opened local to itself, so its symbols stay out of the look-ups of
// everything loaded later, and kept for the life of the process, as a linked
// library would be. A library or function that is missing fails the call
// that needed it, with the reason; the process goes on.
#include <QString>

#include <expected>
#include <initializer_list>

namespace LateLibrary {

// One function to resolve: its name and the pointer that receives it.
struct Symbol {
    template <typename Function>
    Symbol(const char* name, Function*& function)
        : name(name)
        , address(reinterpret_cast<void**>(&function))
    {
    }
    const char* name;
    void** address;
};

// Opens `soname` (the ABI the headers speak) and resolves every symbol, all
// or nothing. When the environment variable `override` is set, the file it
// names is opened instead (tests name one that does not exist). The texts
// name the file and the function that is missing.
std::expected<void, QString> Load(const char* soname, const char* override, std::initializer_list<Symbol> symbols);

} // namespace LateLibrary
