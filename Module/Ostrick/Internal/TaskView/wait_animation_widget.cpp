/*
 * Plays the wait movie in a 20 x 20 label centred in the cell. start attaches the movie and runs
 * it, stop halts it and empties the label. Between the two the movie can be paused, which
 * isRunning still counts as running and isTurning does not.
 */
#include "TaskView/wait_animation_widget.h"

#include <QLabel>
#include <QMovie>

#include "Widgets/shown_movie.h"

WaitAnimationWidget::WaitAnimationWidget(QWidget* parent)
    : QWidget(parent)
    , movie(new QMovie(QStringLiteral(":/gif/wait_animation.gif"), QByteArray(), this))
    , label(new QLabel(this))
{
    // Decoded once at the shown size; every later turn plays the kept frames.
    movie->setScaledSize(QSize(20, 20));
    movie->setCacheMode(QMovie::CacheAll);
    label->setAlignment(Qt::AlignCenter);
    shownmovie::runWhileShown(movie, label);
    shownmovie::stepOverBackdrop(movie, label);
}

void WaitAnimationWidget::start()
{
    label->setMovie(movie);
    movie->start();
}

void WaitAnimationWidget::stop()
{
    movie->stop();
    // Also detaches the movie, so no last frame stays visible.
    label->clear();
}

bool WaitAnimationWidget::isRunning() const
{
    return movie->state() != QMovie::NotRunning;
}

bool WaitAnimationWidget::isTurning() const
{
    return movie->state() == QMovie::Running;
}

void WaitAnimationWidget::resizeEvent(QResizeEvent* event)
{
    label->setGeometry((width() - 20) / 2, (height() - 20) / 2, 20, 20);
    QWidget::resizeEvent(event);
}
