#pragma once

#include <QFileDialog>
#include <QString>
#include <QStringList>

#include "Utils/UtilsExport.h"

// The folder and file pickers that pages open. Same arguments as QFileDialog's
// statics; under a MessageBoxSink they answer from the sink instead.
class UTILS_EXPORT FilePicker {
public:
    static QString GetExistingDirectory(QWidget* parent, const QString& caption, const QString& dir,
                                        QFileDialog::Options options = QFileDialog::ShowDirsOnly);
    static QString GetOpenFileName(QWidget* parent, const QString& caption, const QString& dir,
                                   const QString& filter = QString());
    static QStringList GetOpenFileNames(QWidget* parent, const QString& caption, const QString& dir,
                                        const QString& filter = QString());
    static QString GetSaveFileName(QWidget* parent, const QString& caption, const QString& dir,
                                   const QString& filter = QString());
};
