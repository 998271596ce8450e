#include "Widgets/shown_movie.h"

#include <QEvent>
#include <QImageReader>
#include <QLabel>
#include <QMovie>
#include <QPainter>
#include <QStyle>
#include <QWidget>

#include <Utils/SavedBackdrop.h>

namespace shownmovie {
namespace {

// Child of the movie: it goes with it, and stops watching the widget then.
class Gate : public QObject {
public:
    Gate(QMovie* movie, QWidget* shownOn)
        : QObject(movie)
        , movie(movie)
        , shownOn(shownOn)
    {
        shownOn->installEventFilter(this);
        connect(movie, &QMovie::stateChanged, this, &Gate::stateChanged);
        if (movie->state() == QMovie::Running && !shownOn->isVisible())
            hold();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == shownOn) {
            if (event->type() == QEvent::Hide && movie->state() == QMovie::Running)
                hold();
            else if (event->type() == QEvent::Show && held && movie->state() == QMovie::Paused)
                release();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void stateChanged(QMovie::MovieState state)
    {
        if (changing)
            return;
        // The owner paused or stopped it: it decides when it runs again.
        held = false;
        if (state == QMovie::Running && !shownOn->isVisible())
            hold();
    }

    void hold()
    {
        changing = true;
        movie->setPaused(true);
        changing = false;
        held = true;
    }

    void release()
    {
        changing = true;
        movie->setPaused(false);
        changing = false;
        held = false;
    }

    QMovie* movie;
    QWidget* shownOn;
    bool held = false;
    bool changing = false;
};

} // namespace

void runWhileShown(QMovie* movie, QWidget* shownOn)
{
    new Gate(movie, shownOn);
}

void keepFramesWithin(QMovie* movie, long long budgetBytes)
{
    const QSize size = QImageReader(movie->fileName()).size();
    const long long frames = movie->frameCount();
    if (frames <= 0 || !size.isValid())
        return;
    if (frames * size.width() * size.height() * 4 <= budgetBytes)
        movie->setCacheMode(QMovie::CacheAll);
}

void stepOverBackdrop(QMovie* movie, QLabel* label)
{
    auto* backdrop = label->findChild<SavedBackdrop*>(QString(), Qt::FindDirectChildrenOnly);
    if (!backdrop) {
        backdrop = new SavedBackdrop(label);
        // The frame where the label would put it, without its styled paint.
        backdrop->SetPicture([label](QPainter& painter) {
            if (QMovie* shown = label->movie())
                label->style()->drawItemPixmap(&painter, label->contentsRect(), label->alignment(),
                                               shown->currentPixmap());
        });
    }
    // A frame repaints the label's square only: the copy, then the frame.
    QObject::connect(movie, &QMovie::frameChanged, backdrop, [movie, label, backdrop] {
        if (label->movie() == movie && label->isVisible())
            backdrop->Step();
    });
    // A label that shows no turning frame is a plain label again.
    QObject::connect(movie, &QMovie::stateChanged, backdrop, [movie, label, backdrop](QMovie::MovieState state) {
        if (state == QMovie::NotRunning && label->movie() == movie)
            backdrop->Forget();
    });
}

} // namespace shownmovie
