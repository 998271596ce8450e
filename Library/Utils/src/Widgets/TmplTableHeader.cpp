/*
 * Paints a horizontal table header with a check box in section 0 and the titles of the column
 * items in the sections after it, so section n shows item n - 1. The check box is no widget but a
 * flag, drawn by paintSection and flipped by a press and a release that both fall in section 0.
 * The getters for title, font and rectangles use the same helpers as the painting and so report
 * what is drawn.
 */
#include "Utils/TmplTableHeader.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>

TmplTableHeader::TmplTableHeader(QWidget* parent)
    : QHeaderView(Qt::Horizontal, parent)
{
    setObjectName("tmplTableHeader");
    setSectionsClickable(true);
    setHighlightSections(false);
    setDefaultAlignment(Qt::AlignCenter);
}

TmplTableHeader::~TmplTableHeader() = default;

void TmplTableHeader::SetData(const QList<std::shared_ptr<TmplTableHeaderItem>>& value)
{
    columns = value;
    // Qt keeps a section, fixed ones too, at least as wide as the font's
    // widest glyph and margins, over 50 px in a CJK font: that widens the
    // narrow fixed columns and pushes the table sideways. The narrowest
    // given width is the least instead; a shared column gives way first.
    int narrowest = 0;
    // Null items and widths of 0 or less do not count; a narrowest of 0 means that none has been
    // found yet.
    for (const auto& column : columns)
        if (column && column->width > 0 && (narrowest == 0 || column->width < narrowest))
            narrowest = column->width;
    // Widths 40, 0 and 120 under a minimum of 52 make it 40. qMin can only lower the minimum,
    // never raise it.
    if (narrowest > 0)
        setMinimumSectionSize(qMin(narrowest, minimumSectionSize()));
    viewport()->update();
}

// Sends no signal: SglChecked reports clicks only, so a caller can set the box to match its rows
// without being called back.
void TmplTableHeader::SetChecked(bool value)
{
    if (checked == value)
        return;
    checked = value;
    viewport()->update();
}

bool TmplTableHeader::IsChecked() const
{
    return checked;
}

QRect TmplTableHeader::CheckBoxRectIn(const QRect& section) const
{
    constexpr int box = 16;
    // A section from y 0 with height 40 has its centre at 19, so the box covers y 12 to 27 and
    // leaves 12 pixels above and below.
    return QRect(section.left() + 8, section.center().y() - box / 2 + 1, box, box);
}

QRect TmplTableHeader::CheckBoxRect() const
{
    return CheckBoxRectIn(QRect(sectionViewportPosition(0), 0, sectionSize(0), height()));
}

void TmplTableHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    painter->save();
    QStyleOptionHeader option;
    initStyleOption(&option);
    option.rect = rect;
    option.section = logicalIndex;
    // The style draws just the bare section; the title follows below in the column's own font and
    // alignment.
    option.text.clear();
    style()->drawControl(QStyle::CE_HeaderSection, &option, painter, this);
    painter->restore();

    if (logicalIndex == 0) {
        QStyleOptionButton box;
        box.rect = CheckBoxRectIn(rect);
        box.state = QStyle::State_Enabled | (checked ? QStyle::State_On : QStyle::State_Off);
        style()->drawControl(QStyle::CE_CheckBox, &box, painter, this);
        return;
    }
    const TmplTableHeaderItem* column = Column(logicalIndex);
    if (!column)
        return;
    painter->save();
    const QFont font = SectionTitleFont(logicalIndex);
    const QRect room = TitleRectIn(rect);
    painter->setFont(font);
    painter->setPen(palette().color(QPalette::WindowText));
    // A column the user drags narrower than its title shows it cut with "…".
    const QString title = QFontMetrics(font).elidedText(column->title, Qt::ElideRight, room.width());
    painter->drawText(room, int(Qt::Alignment(column->alignment) | Qt::AlignVCenter), title);
    painter->restore();
}

const TmplTableHeaderItem* TmplTableHeader::Column(int logicalIndex) const
{
    // Gives -1 for the check box section, which has no item. Sections past the end of the list
    // give null as well.
    const int index = logicalIndex - 1;
    return index >= 0 && index < columns.size() ? columns[index].get() : nullptr;
}

QRect TmplTableHeader::TitleRectIn(const QRect& section) const
{
    return section.adjusted(4, 0, -4, 0);
}

QString TmplTableHeader::SectionTitle(int logicalIndex) const
{
    const TmplTableHeaderItem* column = Column(logicalIndex);
    return column ? column->title : QString();
}

QFont TmplTableHeader::SectionTitleFont(int logicalIndex) const
{
    // The viewport's font, which the painter of paintSection starts with.
    QFont titleFont = viewport()->font();
    const TmplTableHeaderItem* column = Column(logicalIndex);
    // A size of 0 or less keeps the viewport's font.
    if (column && column->fontSize > 0)
        titleFont.setPixelSize(column->fontSize);
    return titleFont;
}

QRect TmplTableHeader::SectionTitleRect(int logicalIndex) const
{
    return TitleRectIn(
        QRect(sectionViewportPosition(logicalIndex), 0, sectionSize(logicalIndex), viewport()->height()));
}

void TmplTableHeader::mousePressEvent(QMouseEvent* event)
{
    // The whole section counts as the box, not just the drawn square. The base class does not see
    // such a press, so it starts no section click or resize.
    pressedOnBox = logicalIndexAt(event->pos()) == 0;
    if (pressedOnBox)
        return event->accept();
    QHeaderView::mousePressEvent(event);
}

void TmplTableHeader::mouseReleaseEvent(QMouseEvent* event)
{
    if (pressedOnBox && logicalIndexAt(event->pos()) == 0) {
        pressedOnBox = false;
        // Flipped before the signal, so that IsChecked agrees with the value sent.
        checked = !checked;
        viewport()->update();
        emit SglChecked(checked);
        return event->accept();
    }
    // A press on the box that is released over another section is forgotten and toggles nothing.
    pressedOnBox = false;
    QHeaderView::mouseReleaseEvent(event);
}
