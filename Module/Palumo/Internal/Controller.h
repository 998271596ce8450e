#pragma once
// The module's signal hub: the session tells the pages what changed through
// its signals, and every box of the module opens over `mainWidget`. It also
// keeps the current region and whether the user is internal.
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

#include <Utils/MessageBox.h>

#include "enum.pb.h"
#include "struct.pb.h"

Q_DECLARE_METATYPE(std::shared_ptr<pb::UserInfo>)
Q_DECLARE_METATYPE(QList<std::shared_ptr<pb::TaskInfo>>)

class Controller : public QObject {
    Q_OBJECT

public:
    static Controller* Instance();

    void SetRegion(int region);

    void ShowError(const QString& title, const QString& text);
    bool ShowQuestion(const QString& title, const QString& text, const QString& button);
    void ShowWait(const std::function<void()>& work);

    // Runs `work` on the global pool behind a wait box over `mainWidget` and
    // returns at once; `done` then gets a pointer to the result on the GUI
    // thread, and the box goes away after it.
    template <class Resp>
    void RunWithWait(const std::function<Resp()>& work, const std::function<void(Resp*)>& done)
    {
        MessageBox::ShowWait<Resp>(mainWidget.data(), work, done);
    }
    // As above, for a `done` that reaches `context`: skipped once it is gone.
    template <class Resp>
    void RunWithWait(QObject* context, const std::function<Resp()>& work, const std::function<void(Resp*)>& done)
    {
        MessageBox::ShowWait<Resp>(mainWidget.data(), context, work, done);
    }

    // Parent of every box and dialog of the module; set by the module widget.
    QPointer<QWidget> mainWidget;
    // The current region (a pb::OssArea value); changed through SetRegion.
    int region = 0;
    // Set once, from the internal-user file.
    bool internalUser = false;

signals:
    void SglLoginSucceed();
    void SglUserChanged(std::shared_ptr<pb::UserInfo> user);
    void SglTaskChanged(QList<std::shared_ptr<pb::TaskInfo>> task);
    void SglLogout();
    void SglOffline(QString reason);
    void SglUserRightsChanged();
    void SglRegionChanged();
    void SglImageRemoved();
    void SglImageCreated(pb::OssArea region);

private:
    Controller();
};
