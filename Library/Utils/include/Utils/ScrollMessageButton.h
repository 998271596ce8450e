#pragma once

#include <QList>
#include <QPushButton>
#include <QString>

#include <tuple>

#include "Utils/UtilsExport.h"

class QTimer;

// Shows one notice at a time and turns to the next after a while, while it is
// on show; clicking opens the notice's link when it has one.
class UTILS_EXPORT ScrollMessageButton : public QPushButton {
    Q_OBJECT

public:
    explicit ScrollMessageButton(QWidget* parent = nullptr);
    ~ScrollMessageButton() override;

    // Each entry: the notice text, then its link (may be empty).
    void SetData(const QList<std::tuple<QString, QString>>& messages);
    int CurrentIndex() const;
    // Whether the notices turn (more than one, and the button on show).
    bool IsTurning() const;

public slots:
    void SlotNext();

signals:
    // A notice with a link was clicked.
    void SglLinkClicked(const QString& link);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void ShowCurrent();
    void Turn();
    QList<std::tuple<QString, QString>> messages;
    QTimer* timer = nullptr;
    int current = -1;
};
