#pragma once

#include <QString>

#include "Utils/Dialog.h"
#include "Utils/UtilsExport.h"

class QLabel;
class QToolButton;
class QWebEngineView;
class WebFrame;

// A dialog showing one web page under its title; exec() returns when closed.
class UTILS_EXPORT Browser : public Dialog {
    Q_OBJECT

public:
    Browser(QWidget* parent, const QString& url, const QString& title);
    ~Browser() override;

    QString Url() const;
    QWebEngineView* View() const;
    // The view with the message that takes its place when the page fails.
    WebFrame* Frame() const;

private:
    QString url;
    QWidget* wgtBackground = nullptr;
    QWidget* wgtTitle = nullptr;
    QLabel* labTitle = nullptr;
    QToolButton* btnJumpBrowser = nullptr;
    QToolButton* btnClose = nullptr;
    WebFrame* webFrame = nullptr;
    QWebEngineView* view = nullptr;
};
