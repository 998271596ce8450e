#pragma once

#include <QComboBox>
#include <QList>

#include <memory>

#include "Utils/UtilsExport.h"

class QStandardItemModel;

// A combo box of check-box entries; it shows the checked entries' texts, or
// `emptyText` when none is checked.
class UTILS_EXPORT MultipleComboBox : public QComboBox {
    Q_OBJECT

public:
    struct Data {
        int id = 0;
        QString text;
        bool checked = false;
    };

    explicit MultipleComboBox(QWidget* parent = nullptr);
    ~MultipleComboBox() override;

    void SetData(const QList<std::shared_ptr<Data>>& entries);
    QList<int> GetCheckedIds() const;
    void SetChecked(int row, bool checked);
    QString DisplayText() const;

    QString emptyText;

signals:
    void SglCheckedChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QStandardItemModel* entries = nullptr;
    QList<int> ids;
};
