#pragma once

#include <QList>
#include <QVariant>
#include <QWidget>

#if defined(__GNUC__)
#define ZENTIQ_EXPORT __attribute__((visibility("default")))
#else
#define ZENTIQ_EXPORT
#endif

namespace Ui {
class WgtZentiq;
}

// The Zentiq tab: an empty host frame for the service's web page, and the
// parent of the module's dialogs. The page reaches the module through
// SlotInvokeMethod, invoked by name; "download" saves the files it names.
class ZENTIQ_EXPORT WgtZentiq : public QWidget {
    Q_OBJECT

public:
    // The one widget of the process; the parent counts on the first call only.
    static WgtZentiq* Instance(QWidget* parent);
    // Runs when the application object goes (tests call it directly): the
    // module's task pool stops and the widget goes before it. The module
    // cannot start again afterwards; a second call does nothing.
    static void Teardown();

private:
    explicit WgtZentiq(QWidget* parent = nullptr);
    ~WgtZentiq() override;

private slots:
    // Runs on the GUI thread and returns once the dialogs it opens are closed.
    void SlotInvokeMethod(int browserId, qint64 frameId, const QString& method, const QList<QVariant>& arguments);

private:
    Ui::WgtZentiq* ui;
};
