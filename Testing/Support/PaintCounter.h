#pragma once
// Counts the paint events of the widgets it watches: what a repaint reaches.
#include <QEvent>
#include <QHash>
#include <QObject>
#include <QWidget>

namespace TestKit {

class PaintCounter : public QObject {
public:
    void Watch(QWidget* widget) { widget->installEventFilter(this); }
    int Of(QObject* widget) const { return counts.value(widget); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++counts[watched];
        return QObject::eventFilter(watched, event);
    }

private:
    QHash<QObject*, int> counts;
};

} // namespace TestKit
