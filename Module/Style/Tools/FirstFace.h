#pragma once
// The application font as one face. A font collection (.ttc) holds several
// faces over shared tables, and the font database registers every face of
// it, reading each one's charset, while the sheets use the first face alone.
// The first face is written as a font file of its own: the same tables, so
// the same glyphs. A single font is written as it is.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtEndian>

#include <cstdio>

namespace FirstFace {

// Big-endian numbers of the font file; 0 past its end (checked by callers).
inline quint32 U32(const QByteArray& data, qsizetype at)
{
    return at >= 0 && at + 4 <= data.size() ? qFromBigEndian<quint32>(data.constData() + at) : 0;
}

inline quint16 U16(const QByteArray& data, qsizetype at)
{
    return at >= 0 && at + 2 <= data.size() ? qFromBigEndian<quint16>(data.constData() + at) : 0;
}

// The first face of the collection `font` as a font file; empty when the
// collection is malformed. `font` not a collection: returned as it is.
inline QByteArray Extract(const QByteArray& font)
{
    if (!font.startsWith("ttcf"))
        return font;
    if (U32(font, 8) == 0)
        return {};
    const qsizetype face = U32(font, 12);
    const int tables = U16(font, face + 4);
    const qsizetype directory = 12 + 16 * qsizetype(tables);
    if (tables == 0 || face + directory > font.size())
        return {};
    QByteArray out = font.mid(face, directory);
    qsizetype head = -1;
    for (int i = 0; i < tables; ++i) {
        const qsizetype record = 12 + 16 * qsizetype(i);
        const qsizetype at = U32(font, face + record + 8);
        const qsizetype length = U32(font, face + record + 12);
        if (at + length > font.size())
            return {};
        qToBigEndian<quint32>(quint32(out.size()), out.data() + record + 8);
        if (out.mid(record, 4) == "head")
            head = out.size();
        out += font.mid(at, length);
        out.append(int((4 - out.size() % 4) % 4), '\0'); // tables start on 4 bytes
    }
    if (head >= 0 && head + 12 <= out.size()) {
        // The whole file's checksum, as a font file carries in its header.
        qToBigEndian<quint32>(0, out.data() + head + 8);
        quint32 sum = 0;
        for (qsizetype at = 0; at + 4 <= out.size(); at += 4)
            sum += U32(out, at);
        qToBigEndian<quint32>(0xB1B0AFBAu - sum, out.data() + head + 8);
    }
    return out;
}

// Writes the first face of the font file `source` to `target`.
inline bool Write(const QString& source, const QString& target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(source));
        return false;
    }
    const QByteArray face = Extract(in.readAll());
    QFile out(target);
    if (face.isEmpty() || !out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(face) != face.size()) {
        std::fprintf(stderr, "cannot write the first face of %s to %s\n", qPrintable(source), qPrintable(target));
        return false;
    }
    return true;
}

} // namespace FirstFace
