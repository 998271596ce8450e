/*
 * Shows a list of configurations as a grid of square cards in a scroll area. clearConfigs and
 * addConfig only change the list; layoutCards must follow to create missing cards, hide surplus
 * ones and fill the rest. A resize places the existing cards again for the new width.
 */
#include "Pages/card_container.h"

#include <QResizeEvent>
#include <QScrollArea>

#include "Pages/render_config_card.h"

CardContainer::CardContainer(QWidget* parent)
    : QWidget(parent)
{
    setContentsMargins(0, 0, 0, 0);
    scrollArea = new QScrollArea(this);
    scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollArea->resize(size());
    contentWidget = new QWidget();
    contentWidget->move(0, 0);
    scrollArea->setWidget(contentWidget);
}

void CardContainer::clearConfigs()
{
    configs.clear();
}

void CardContainer::addConfig(SessionRe::RenderConfig config)
{
    configs << std::move(config);
}

int CardContainer::columnsFor(int width)
{
    // A container narrower than one card still shows one column.
    return std::max(1, width / kPitch);
}

void CardContainer::placeCards(int contentWidth)
{
    const int columns = columnsFor(width());
    const int count = configs.size();
    // Rounds up: 7 cards in 3 columns give 2 + 1 = 3 rows.
    const int rows = count / columns + (count % columns ? 1 : 0);
    // The 24 is kPitch less kCard, the gap the last row does not need: 3 rows take 702 - 24 = 678
    // px.
    contentWidget->resize(contentWidth, rows * kPitch - 24);
    // A resize between addConfig and layoutCards can find fewer cards than configurations.
    for (int i = 0; i < std::min(count, static_cast<int>(pool.size())); ++i) {
        RenderConfigCard* card = pool[i];
        card->show();
        card->setConfig(configs[i]);
        card->setContentsMargins(0, 0, 0, 0);
        card->resize(kCard, kCard);
        // With 3 columns, index 4 lands in column 1, row 1, at (234, 234).
        card->move(i % columns * kPitch, i / columns * kPitch);
        card->refreshView();
    }
}

void CardContainer::layoutCards()
{
    while (pool.size() < configs.size()) {
        auto* card = new RenderConfigCard(contentWidget);
        card->setObjectName(QStringLiteral("RenderConfigCard"));
        pool << card;
    }
    for (int i = configs.size(); i < pool.size(); ++i)
        pool[i]->hide();
    placeCards(scrollArea->width());
    update();
}

void CardContainer::wheelEvent(QWheelEvent*)
{
    // Scrolling belongs to the scroll area; the wheel goes no further.
}

void CardContainer::resizeEvent(QResizeEvent* event)
{
    scrollArea->resize(event->size());
    placeCards(scrollArea->width() - 10);
    update();
    QWidget::resizeEvent(event);
}
