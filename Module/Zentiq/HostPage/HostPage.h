#pragma once

#include <QUrl>
#include <QWidget>

class QWebChannel;
class QWebEngineView;
class WebFrame;

// The service's web page on the Zentiq tab. The page calls
// TrayDock.invokeMethod(method, ...args), which reaches the module widget's
// SlotInvokeMethod on the GUI thread.
class WgtHostPage : public QWidget {
    Q_OBJECT

public:
    // Lays a page for the configured address into the module widget's empty
    // "wgtBackground", once; later calls return the page laid before.
    static WgtHostPage* Attach(QWidget* moduleWidget);

    // `target` receives the page calls; `url` is loaded and fixes the origin
    // that may make them.
    WgtHostPage(QObject* target, const QUrl& url, QWidget* parent);

    QWebEngineView* View() const { return view; }
    WebFrame* Frame() const { return frame; }
    // The channel the page reaches the bridge through.
    QWebChannel* Channel() const { return channel; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QWebChannel* channel = nullptr;
    WebFrame* frame = nullptr;
    QWebEngineView* view = nullptr;
};
