#pragma once

#include <QColor>
#include <QWidget>

#include "Utils/UtilsExport.h"

// A floating pop-up card with a small arrow pointing at what it belongs to.
// By default closing only hides it, so an owner may show the same pop-up
// again; a pop-up made anew per click asks to be deleted on close instead.
class UTILS_EXPORT WgtTool : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QColor backgroundColor READ BackgroundColor WRITE SetBackgroundColor)

public:
    // Where the card sits relative to its anchor, and so where its arrow is.
    enum Position {
        NoArrow = 0,  // no arrow
        Above = 1,    // card above the anchor, arrow at its bottom centre
        Below = 2,    // card below the anchor, arrow at its top centre
        DropDown = 3, // a panel hanging below the anchor, arrow at its top centre
    };
    Q_ENUM(Position)

    explicit WgtTool(QWidget* parent = nullptr);
    ~WgtTool() override;

    void SetPos(Position position);
    // The same with a plain value (0 to 3); any other value means NoArrow.
    void SetPos(int position);
    Position GetPos() const;
    // A plain position value as a Position; values out of range are NoArrow.
    static Position ToPosition(int value);

    // True: a close deletes the pop-up (Qt::WA_DeleteOnClose). Default false.
    void SetDeleteOnClose(bool on);
    bool DeleteOnClose() const;

    QColor BackgroundColor() const;
    void SetBackgroundColor(const QColor& color);

    // Moves the card so that its arrow points at `anchor` (global coordinates
    // of the anchor's rectangle).
    void MoveTo(const QRect& anchor);

    static constexpr int arrowHeight = 8;
    static constexpr int shadowMargin = 6;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void UpdateMargins();

    Position position = NoArrow;
    QColor background = QColor(0xFF, 0xFF, 0xFF);
};
