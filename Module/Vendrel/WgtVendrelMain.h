#pragma once
// Page 1 of the module widget: the menu, the title bar with the user bar,
// the app-type filter, the task and settings pages, and the notices. Scene
// files dropped on it go to the analysis page; every new task to upload
// comes through it to the underway page (the module widget hands them on).
#include <QMap>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <expected>

#include "pb.pb.h"

namespace Ui {
class WgtVendrelMain;
}

class WgtVendrelMain : public QWidget {
    Q_OBJECT

public:
    explicit WgtVendrelMain(QWidget* parent);
    ~WgtVendrelMain() override;

    // The scene files of a drop, or the error text of the first file that is
    // no scene (the whole drop is then refused).
    static std::expected<QStringList, QString> SceneFiles(const QStringList& paths);

    // For a page made after the sign-in: shows the signed-in session as the
    // sign-in, the customer record and the task lists would have.
    void ShowSession();

public slots:
    void SlotChangeMenu(int index);
    void SlotLoginSucceed();
    void SlotUploadNewTask(pb::AppType appType, QString tmpDir, QString cloneTaskId = "");

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void SelectTabOfAppType();
    void SubmitToAnalysis(const QStringList& files);
    void ShowCustomer();

    Ui::WgtVendrelMain* ui;
    QMap<int, int> tabOfAppType;
};
