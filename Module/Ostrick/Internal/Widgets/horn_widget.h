#pragma once
// The one-line announcement bar at the bottom of the main page: a horn icon
// and the service's text messages, one after another; a click opens the link
// of the message on show. Without messages it reminds the customer to keep
// the balance sufficient. The rotation keeps its rhythm for as long as the
// bar lives: hidden, the bar wakes nothing, and shown again it stands where
// the rotation has got to meanwhile. GUI thread only.
#include <chrono>
#include <memory>

#include <QList>
#include <QMap>
#include <QString>
#include <QWidget>

class QTimer;
namespace Ui {
class HornWidget;
}

class HornWidget : public QWidget {
    Q_OBJECT

public:
    explicit HornWidget(QWidget* parent = nullptr);
    ~HornWidget() override;

    // The texts in the service's order and each text's link. An empty link
    // table shows the reminder and keeps what rotates; otherwise both are
    // replaced and the rotation starts (once).
    void setHornMessages(const QList<QString>& contents, const QMap<QString, QString>& jumpUrls);
    // Starts the rotation on the first call only; its timer runs while the
    // bar is on show.
    void startScroll();

    // The link of the message on show (tests).
    QString currentLink() const { return currentUrl; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    using Clock = std::chrono::steady_clock;

    // Each timeout: the next message, and the next one due a step later.
    void step();
    // Moves the rotation on by `steps` (at least one) and shows where it stands.
    void advance(qint64 steps);
    void showMessage(const QString& text);
    void openCurrentLink();

    std::unique_ptr<Ui::HornWidget> ui;
    QMap<QString, QString> jumpUrls;
    QList<QString> contents;
    QString currentUrl;
    QTimer* timer = nullptr;
    // When the next message is due, on the bar's clock.
    Clock::time_point nextStepAt;
};
