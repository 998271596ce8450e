#pragma once
// What the module controller asks of the main page, which implements it: the
// controller sits below the pages and knows none of their headers.
#include <functional>
#include <string>

#include <QList>
#include <QMap>
#include <QString>

#include "Widgets/user_detail_widget.h"
#include "application/task_entry.h"

class Application;
class QWidget;

class MainPagePort {
public:
    virtual ~MainPagePort() = default;

    // The page itself: its window is the one the controller raises.
    virtual QWidget* pageWidget() = 0;
    // Connects the controller's software, plug-in and configuration lists to
    // the page's relays, and the page's update notice to `onUpdateSuccess`
    // (run in the controller's thread).
    virtual void connectController(Application* controller, std::function<void()> onUpdateSuccess) = 0;

    // May run on any thread.
    virtual void updateTasks(const UnderwayTaskList& underway, const CompletedTaskMap& completed) = 0;
    virtual void setUserDetail(const UserDetailWidget::UserDetail& detail) = 0;
    virtual void setCustomerQRUrl(const std::string& url) = 0;
    // GUI thread.
    virtual void setHornMessages(const QList<QString>& contents, const QMap<QString, QString>& jumpUrls) = 0;
    virtual void setAdvMsg(const QList<QString>& imageUrls, const QMap<QString, QString>& jumpUrls) = 0;
    virtual void setLuckySpinRemaining(int count) = 0;
    virtual bool isUploading() const = 0;

protected:
    MainPagePort() = default;
    MainPagePort(const MainPagePort&) = delete;
    MainPagePort& operator=(const MainPagePort&) = delete;
};
