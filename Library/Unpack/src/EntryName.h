#pragma once

#include <QString>

#include <locale.h>

namespace Unpack::Detail {

// The calling thread reads and writes names as UTF-8 while it lives: the
// archive reader converts names through the thread's character set, which
// in the "C" locale knows no character beyond ASCII.
class Utf8Names {
public:
    Utf8Names();
    ~Utf8Names();
    Utf8Names(const Utf8Names&) = delete;
    Utf8Names& operator=(const Utf8Names&) = delete;

private:
    locale_t utf8_ = nullptr;
    locale_t previous_ = nullptr;
};

// An entry name from the reader's UTF-8 and raw forms. 7z and zips that say
// so carry UTF-8; other zips made on Chinese Windows carry GB18030.
QString EntryText(const char* utf8, const char* raw);

// The bytes of a path for the system calls: always UTF-8.
QByteArray Native(const QString& path);

} // namespace Unpack::Detail
