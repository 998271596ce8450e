/*
 * Converts names between archive bytes, QString and system calls, and holds the thread in a UTF-8
 * locale while the archive reader runs.
 */
#include "EntryName.h"

#include <QTextCodec>

namespace Unpack::Detail {

Utf8Names::Utf8Names()
{
    locale_t base = duplocale(LC_GLOBAL_LOCALE);
    if (!base)
        return;
    utf8_ = newlocale(LC_CTYPE_MASK, "C.UTF-8", base);
    if (!utf8_) {
        // newlocale takes over base only when it succeeds.
        freelocale(base);
        return;
    }
    previous_ = uselocale(utf8_);
}

Utf8Names::~Utf8Names()
{
    if (!utf8_)
        return;
    // The thread must leave the locale before it is freed.
    uselocale(previous_);
    freelocale(utf8_);
}

QString EntryText(const char* utf8, const char* raw)
{
    if (utf8)
        return QString::fromUtf8(utf8);
    if (!raw)
        return {};
    const QByteArray bytes(raw);
    QTextCodec::ConverterState state;
    // Strict UTF-8 is tried first, because GB18030 would also accept many UTF-8 bytes as other
    // characters.
    const QString text = QTextCodec::codecForName("UTF-8")->toUnicode(bytes.constData(), bytes.size(), &state);
    if (state.invalidChars == 0)
        return text;
    if (QTextCodec* gbk = QTextCodec::codecForName("GB18030"))
        return gbk->toUnicode(bytes);
    return QString::fromLatin1(bytes);
}

QByteArray Native(const QString& path)
{
    return path.toUtf8();
}

} // namespace Unpack::Detail
