#pragma once
// The advertising overlay: the service's promotion pictures over the module,
// one at a time, with arrows, one radio button per picture (up to ten) and a
// close button; every 5 s the next picture. It downloads the pictures itself
// on the job pool into the application folder and announces sglCanShow once
// at least one arrived. Closing deletes it. Hidden, the carousel wakes
// nothing but keeps its rhythm: shown again, it stands where it has got to.
#include <atomic>
#include <chrono>
#include <memory>

#include <QButtonGroup>
#include <QList>
#include <QMap>
#include <QSize>
#include <QString>

#include <Utils/Dialog.h>

class QTimer;
namespace Ui {
class AdvWidget;
}

class AdvWidget : public Dialog {
    Q_OBJECT

public:
    // Over the module root widget.
    AdvWidget();
    ~AdvWidget() override;

    // Picture addresses in message order and each address's link. An empty
    // link map does nothing; otherwise one pool job downloads the pictures.
    void setAdvMsg(const QList<QString>& imageUrls, const QMap<QString, QString>& jumpUrls);
    // Moves to (x, y), shows and starts the carousel.
    void showAt(int x, int y);

    // The downloaded pictures (local path -> link) and the one on show (tests).
    QMap<QString, QString> images() const { return imageTable; }
    int currentIndex() const { return index; }

signals:
    void sglCanShow();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // GUI thread: the finished download job's pictures.
    void takeImages(const QMap<QString, QString>& downloaded);
    void startCarousel();
    // The carousel has started and has more than one picture to turn.
    bool turns() const;
    // Each timeout: the next picture, and the next one due a wait later.
    void turn();
    void showNext();
    // A manual move: the next automatic change waits the whole interval again.
    void restartWait();

    std::unique_ptr<Ui::AdvWidget> ui;
    QMap<QString, QString> imageTable;
    std::atomic<int> index{-1};
    QButtonGroup buttonGroup;
    QTimer* timer = nullptr;
    // The carousel of this overlay has started.
    bool turning = false;
    // When the next picture is due, on the carousel's clock.
    std::chrono::steady_clock::time_point nextTurnAt;
    // The picture on show and the size it was scaled to.
    QString shownPath;
    QSize shownSize;
};
