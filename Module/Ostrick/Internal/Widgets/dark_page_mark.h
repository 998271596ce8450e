#pragma once
// Texts the host window lays over a module page (its version label) take
// their colour from the host's base sheet, which cannot know the module's
// skin: while the watched page is on show in the dark skin its window carries
// the property "darkPage" true, and the base sheet turns the window's own
// texts (version, transfer rates) light there. GUI thread only.
#include <QObject>
#include <QPointer>

class QWidget;

class DarkPageMark : public QObject {
    Q_OBJECT
public:
    // Watches `page` (and is its child) from now on.
    explicit DarkPageMark(QWidget* page);

    static constexpr const char* kProperty = "darkPage";

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void update();

    QWidget* page;
    // The window last marked: a page moved to another window unmarks it.
    QPointer<QWidget> marked;
};
