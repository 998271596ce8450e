#pragma once
// The artwork of the build-time resource tools: reads the artwork table
// (artwork.txt, one picture a line: "path kind name colour [colour2]") and
// the icon font's code points, and draws each picture from its line.
// Pictures never carry their own file name: icons are glyphs of the icon
// font, backgrounds plain shapes or gradients, logos the brand name.
#include <QColor>
#include <QConicalGradient>
#include <QFile>
#include <QFontDatabase>
#include <QHash>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <cstdio>

struct ArtworkEntry {
    QString kind;
    QString name;
    QColor colour;
    QColor colour2; // invalid when the line gives none
};

class Artwork {
public:
    // False, with the reason on standard error, when a file cannot be read,
    // a line is malformed or names an icon the font does not have.
    bool load(const QString& table, const QString& codepoints, const QString& iconFont, const QString& appFont)
    {
        if (!readCodepoints(codepoints) || !readTable(table))
            return false;
        const int icons = QFontDatabase::addApplicationFont(iconFont);
        const int app = QFontDatabase::addApplicationFont(appFont);
        if (icons < 0 || app < 0) {
            std::fprintf(stderr, "cannot load the fonts %s, %s\n", qPrintable(iconFont), qPrintable(appFont));
            return false;
        }
        iconFamily = QFontDatabase::applicationFontFamilies(icons).value(0);
        appFamily = QFontDatabase::applicationFontFamilies(app).value(0);
        return true;
    }

    // The line of `path`, or null (with the reason on standard error) when
    // the table has none: every picture of an image list needs one.
    const ArtworkEntry* find(const QString& path) const
    {
        const auto it = entries.constFind(path);
        if (it == entries.constEnd()) {
            std::fprintf(stderr, "the artwork table has no line for %s\n", qPrintable(path));
            return nullptr;
        }
        return &it.value();
    }

    // The picture at `width` x `height`; `frame` of `frames` for animations.
    QImage draw(const ArtworkEntry& e, int width, int height, int frame = 0, int frames = 1) const
    {
        QImage image(width, height, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        const QRectF box(0, 0, width, height);
        const int side = qMin(width, height);
        if (e.kind == "icon") {
            if (e.colour2.isValid()) {
                p.setPen(Qt::NoPen);
                p.setBrush(e.colour2);
                p.drawRoundedRect(box, side / 5.0, side / 5.0);
            }
            glyph(p, box, e.name, e.colour, e.colour2.isValid() ? side * 0.7 : side);
        } else if (e.kind == "disc") {
            p.setPen(Qt::NoPen);
            p.setBrush(e.colour2);
            p.drawEllipse(box.center(), side / 2.0, side / 2.0);
            glyph(p, box, e.name, e.colour, side * 0.65);
        } else if (e.kind == "corner") {
            // A corner ribbon: it covers only the card's corner, not its text.
            p.setPen(Qt::NoPen);
            p.setBrush(e.colour2);
            p.drawPolygon(QPolygonF({QPointF(0, 0), QPointF(width, 0), QPointF(0, height)}));
            glyph(p, QRectF(0, 0, width * 0.55, height * 0.55), e.name, e.colour, side * 0.42);
        } else if (e.kind == "fill") {
            p.fillRect(box, e.colour);
        } else if (e.kind == "pill") {
            p.setPen(Qt::NoPen);
            p.setBrush(e.colour);
            p.drawRoundedRect(box, height / 2.0, height / 2.0);
        } else if (e.kind == "gradient" || e.kind == "hgradient") {
            QLinearGradient g(0, 0, e.kind == "hgradient" ? width : 0, e.kind == "gradient" ? height : 0);
            g.setColorAt(0, e.colour);
            g.setColorAt(1, e.colour2);
            p.fillRect(box, g);
        } else if (e.kind == "sidebar") {
            // Menu bars: white menu texts on the dark upper part, the
            // window's dark version text on the light foot.
            QLinearGradient g(0, 0, 0, height);
            g.setColorAt(0, e.colour);
            g.setColorAt(0.6, e.colour.darker(115));
            g.setColorAt(0.88, e.colour2);
            g.setColorAt(1, e.colour2);
            p.fillRect(box, g);
        } else if (e.kind == "logo") {
            logo(p, box, e);
        } else if (e.kind == "scene") {
            p.fillRect(box, e.colour2);
            glyph(p, box, e.name, e.colour, side * 0.6);
            if (frames > 1) {
                // A bar that walks along the bottom edge: the animation shows.
                const int step = qMax(1, width / frames);
                const int bar = qMax(3, height / 120);
                QColor faint = e.colour;
                faint.setAlphaF(0.5);
                p.fillRect(frame * step, height - bar, step, bar, faint);
            }
        } else if (e.kind == "spinner") {
            p.fillRect(box, e.colour2);
            QPen pen(e.colour, qMax(2.0, side / 10.0), Qt::SolidLine, Qt::RoundCap);
            p.setPen(pen);
            const qreal inset = side / 5.0;
            const QRectF ring = QRectF(box.center() - QPointF(side / 2.0 - inset, side / 2.0 - inset),
                                       QSizeF(side - 2 * inset, side - 2 * inset));
            p.drawArc(ring, -frame * 16 * 360 / qMax(1, frames), 16 * 270);
        } else { // "shape": meaning not given
            p.setPen(QPen(e.colour, 1));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), side / 5.0, side / 5.0);
        }
        return image;
    }

    QString appFontFamily() const { return appFamily; }

private:
    bool readCodepoints(const QString& file)
    {
        QFile in(file);
        if (!in.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(file));
            return false;
        }
        // The font's style variables: "name": e5cd, one a line.
        static const QRegularExpression line(R"re(^\s*"([a-z0-9_]+)":\s*([0-9a-f]+),?\s*$)re");
        while (!in.atEnd()) {
            const auto m = line.match(QString::fromUtf8(in.readLine()));
            if (m.hasMatch())
                codepoints.insert(m.captured(1), m.captured(2).toUInt(nullptr, 16));
        }
        if (codepoints.isEmpty()) {
            std::fprintf(stderr, "no icon code points in %s\n", qPrintable(file));
            return false;
        }
        return true;
    }

    bool readTable(const QString& file)
    {
        QFile in(file);
        if (!in.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(file));
            return false;
        }
        static const QStringList kinds = {"icon",      "disc",    "corner", "fill",  "pill",    "gradient",
                                          "hgradient", "sidebar", "logo",   "scene", "spinner", "shape"};
        static const QStringList named = {"icon", "disc", "corner", "scene"};
        QTextStream stream(&in);
        stream.setCodec("UTF-8");
        while (!stream.atEnd()) {
            const QString text = stream.readLine().trimmed();
            if (text.isEmpty() || text.startsWith('#'))
                continue;
            const QStringList parts = text.split(QRegularExpression("\\s+"));
            ArtworkEntry e;
            if (parts.size() >= 4) {
                e.kind = parts[1];
                e.name = parts[2];
                e.colour = QColor(parts[3]);
                if (parts.size() >= 5)
                    e.colour2 = QColor(parts[4]);
            }
            const bool needsSecond = e.kind.contains("gradient") || e.kind == "sidebar" || e.kind == "disc" ||
                                     e.kind == "corner" || e.kind == "scene" || e.kind == "spinner";
            if (parts.size() < 4 || parts.size() > 5 || !kinds.contains(e.kind) || !e.colour.isValid() ||
                (parts.size() == 5 && !e.colour2.isValid()) || (needsSecond && !e.colour2.isValid())) {
                std::fprintf(stderr, "bad artwork line: %s\n", qPrintable(text));
                return false;
            }
            if (named.contains(e.kind) && !codepoints.contains(e.name)) {
                std::fprintf(stderr, "the icon font has no icon named %s\n", qPrintable(e.name));
                return false;
            }
            if (entries.contains(parts[0])) {
                std::fprintf(stderr, "two artwork lines for %s\n", qPrintable(parts[0]));
                return false;
            }
            entries.insert(parts[0], e);
        }
        return true;
    }

    void glyph(QPainter& p, const QRectF& box, const QString& name, const QColor& colour, qreal size) const
    {
        QFont font(iconFamily);
        font.setPixelSize(qMax(4, int(size)));
        font.setHintingPreference(QFont::PreferNoHinting);
        p.setFont(font);
        p.setPen(colour);
        const char32_t code = codepoints.value(name);
        p.drawText(box, Qt::AlignCenter, QString::fromUcs4(&code, 1));
    }

    void logo(QPainter& p, const QRectF& box, const ArtworkEntry& e) const
    {
        if (e.colour2.isValid()) {
            const qreal side = qMin(box.width(), box.height());
            p.setPen(Qt::NoPen);
            p.setBrush(e.colour2);
            p.drawRoundedRect(box, side / 5.0, side / 5.0);
        }
        QFont font(appFamily);
        font.setBold(true);
        int size = int(box.height() * (e.colour2.isValid() ? 0.7 : 0.6));
        font.setPixelSize(size);
        while (size > 6 && QFontMetrics(font).horizontalAdvance(e.name) > box.width() * 0.9)
            font.setPixelSize(--size);
        p.setFont(font);
        p.setPen(e.colour);
        p.drawText(box, Qt::AlignCenter, e.name);
    }

    QHash<QString, uint> codepoints;
    QHash<QString, ArtworkEntry> entries;
    QString iconFamily;
    QString appFamily;
};
