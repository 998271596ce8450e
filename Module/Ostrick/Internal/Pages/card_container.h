#pragma once
// The card grid of one tab of the render environment page: the tab's
// configurations on pooled cards (never destroyed, surplus hidden), 210 px
// square on a 234 px pitch, row by row, in a vertically scrolling area.
#include <QList>
#include <QWidget>

#include "Session/sessionRe.h"

class QScrollArea;
class RenderConfigCard;

class CardContainer : public QWidget {
    Q_OBJECT

public:
    static constexpr int kPitch = 234;
    static constexpr int kCard = 210;

    explicit CardContainer(QWidget* parent = nullptr);

    void clearConfigs();
    void addConfig(SessionRe::RenderConfig config);
    void layoutCards();

    // Whole columns in `width`, at least one.
    static int columnsFor(int width);
    const QList<RenderConfigCard*>& cards() const { return pool; }
    QWidget* content() const { return contentWidget; }

protected:
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Shows, fills and places the first cards, one per configuration.
    void placeCards(int contentWidth);

    QWidget* contentWidget = nullptr;
    QScrollArea* scrollArea = nullptr;
    QList<SessionRe::RenderConfig> configs;
    QList<RenderConfigCard*> pool;
};
