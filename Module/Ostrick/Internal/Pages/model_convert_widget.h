#pragma once
// The model conversion page: the customer drops or picks 3ds Max scenes,
// chooses the target version and hands both on with sglNewModelConvert; the
// main page passes them to the underway page. The page packs and uploads
// nothing itself. GUI thread only.
#include <memory>

#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace Ui {
class ModelConvertWidget;
}

class ModelConvertWidget : public QWidget {
    Q_OBJECT

public:
    explicit ModelConvertWidget(QWidget* parent = nullptr);
    ~ModelConvertWidget() override;

    // Adds the paths (a path already chosen stays once) and shows the page's
    // empty or chosen look; an empty list only refreshes.
    void addModelFiles(const QStringList& paths);
    // The convert button: hands every chosen file on with the version, then
    // empties the page (the version stays).
    void submitConversion();

    // The chosen paths in the order the page reads them (tests).
    QStringList modelFiles() const { return QStringList(chosen.cbegin(), chosen.cend()); }

signals:
    void sglNewModelConvert(const QStringList& modelFiles, const QString& targetVer);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void pickFiles();

    std::unique_ptr<Ui::ModelConvertWidget> ui;
    QSet<QString> chosen;
};
