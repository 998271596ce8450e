#pragma once

#include <QLineEdit>

#include "Utils/UtilsExport.h"

class QToolButton;

// A line edit with a browse button that picks a folder or a file.
class UTILS_EXPORT PathSelectLineEdit : public QLineEdit {
    Q_OBJECT

public:
    enum SelectType { File = 0, Folder = 1 };

    explicit PathSelectLineEdit(QWidget* parent = nullptr);
    ~PathSelectLineEdit() override;

    // 1 picks a folder, 0 a file.
    int selectType = File;
    // Name filter of the file picker, e.g. "*.vrmap *.vrlmap"; "" for all.
    QString nameFilter;

public slots:
    // Opens the picker; a chosen path replaces the text.
    void SlotSelect();

signals:
    void SglChanged(const QString& path);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QToolButton* btnSelect = nullptr;
};
