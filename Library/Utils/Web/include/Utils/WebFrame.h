#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <chrono>

#include "Utils/Timing.h"
#include "Utils/WebPane.h"

// WebFrame lives in the web library (UtilsWeb), apart from Utils: only a
// process that shows a web page loads the web engine (see Utils/WebViews.h).
#if defined(UTILS_WEB_LIBRARY)
#define UTILS_WEB_EXPORT Q_DECL_EXPORT
#else
#define UTILS_WEB_EXPORT Q_DECL_IMPORT
#endif

class QLabel;
class QStackedLayout;
class QTimer;
class QWebEnginePage;
class QWebEngineView;

struct UTILS_WEB_EXPORT WebFrameTiming : Utils::Timing<WebFrameTiming> {
    // How long after the view was hidden the engine is told once more that
    // it is hidden (see WebFrame.cpp).
    std::chrono::milliseconds hiddenAgain{1000};
    UTILS_TIMING_STORE(WebFrameTiming);
};

// A web view that never leaves its place blank: when its page fails to load
// or its web process ends, a readable message takes the view's place until
// the next load starts. It also keeps the page current on screen when an
// ancestor carries a graphics effect (see WebFrame.cpp).
class UTILS_WEB_EXPORT WebFrame : public QWidget, public WebPane {
    Q_OBJECT

public:
    explicit WebFrame(QWidget* parent = nullptr);
    ~WebFrame() override;

    QWebEngineView* View() const override { return view; }
    // Shows `page` (owned by its own parent) in the view and watches it in
    // place of the page shown before.
    void SetPage(QWebEnginePage* page);
    // The message shown in the view's place; empty while the page shows.
    QString Message() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Watch(QWebEnginePage* page);
    void ShowMessage(const QString& text);
    void ShowPage();
    void HideAgain();

    QStackedLayout* stack = nullptr;
    QWebEngineView* view = nullptr;
    QLabel* labMessage = nullptr;
    QPointer<QWebEnginePage> watched;
    QTimer* hiddenAgain = nullptr;
    // How many more times the engine is told after this one.
    int hiddenAgainLeft = 0;
};
