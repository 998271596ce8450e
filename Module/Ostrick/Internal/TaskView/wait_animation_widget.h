#pragma once
// The wait animation of one table cell: the looping wait movie, 20 x 20,
// centred. Mouse events pass on to the table under it.
#include <QWidget>

class QLabel;
class QMovie;

class WaitAnimationWidget : public QWidget {
    Q_OBJECT

public:
    explicit WaitAnimationWidget(QWidget* parent);

    void start();
    // The movie stops and nothing shows.
    void stop();
    // Started and not stopped; it turns only while the cell is shown.
    bool isRunning() const;
    // Turning now.
    bool isTurning() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QMovie* movie;
    QLabel* label;
};
