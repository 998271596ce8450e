#include "Utils/FilePicker.h"

#include "Utils/MessageBoxSink.h"

namespace {
// Under a sink: record the call and hand back the preset answer.
QStringList FromSink(MessageBoxSink* sink, MessageBoxSink::Kind kind, const QString& caption, const QString& dir,
                     const QString& filter)
{
    sink->Record({kind, caption, dir, filter});
    return sink->TakePickerAnswer();
}

// The dialog is a child of the page that opens it, so the page's sheet
// cascades into it: a dark skin's white label text would land on the
// dialog's light background. The dialog's own sheet is nearer than any
// ancestor's and wins, so it puts back the system palette's pairs of text
// and background colours.
const char* const kPlainSheet =
    "QFileDialog { background-color: palette(window); }"
    "QFileDialog QWidget { color: palette(window-text); }"
    "QFileDialog QLabel, QFileDialog QCheckBox, QFileDialog QRadioButton { background: transparent; }"
    "QFileDialog QLineEdit, QFileDialog QComboBox, QFileDialog QAbstractItemView, QFileDialog QAbstractSpinBox"
    " { color: palette(text); background-color: palette(base); }"
    "QFileDialog QAbstractButton { color: palette(button-text); }";

// Runs the dialog modally over `parent`; the chosen paths, or none.
QStringList Pick(QWidget* parent, const QString& caption, const QString& dir, const QString& filter,
                 QFileDialog::FileMode mode, QFileDialog::AcceptMode accept, QFileDialog::Options options)
{
    QFileDialog dialog(parent, caption, dir, filter);
    dialog.setFileMode(mode);
    dialog.setAcceptMode(accept);
    dialog.setOptions(options);
    dialog.setStyleSheet(QString::fromLatin1(kPlainSheet));
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}
} // namespace

QString FilePicker::GetExistingDirectory(QWidget* parent, const QString& caption, const QString& dir,
                                         QFileDialog::Options options)
{
    if (auto* sink = MessageBoxSink::Active())
        return FromSink(sink, MessageBoxSink::Kind::Folder, caption, dir, {}).value(0);
    return Pick(parent, caption, dir, {}, QFileDialog::Directory, QFileDialog::AcceptOpen, options).value(0);
}

QString FilePicker::GetOpenFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter)
{
    if (auto* sink = MessageBoxSink::Active())
        return FromSink(sink, MessageBoxSink::Kind::OpenFile, caption, dir, filter).value(0);
    return Pick(parent, caption, dir, filter, QFileDialog::ExistingFile, QFileDialog::AcceptOpen, {}).value(0);
}

QStringList FilePicker::GetOpenFileNames(QWidget* parent, const QString& caption, const QString& dir,
                                         const QString& filter)
{
    if (auto* sink = MessageBoxSink::Active())
        return FromSink(sink, MessageBoxSink::Kind::OpenFiles, caption, dir, filter);
    return Pick(parent, caption, dir, filter, QFileDialog::ExistingFiles, QFileDialog::AcceptOpen, {});
}

QString FilePicker::GetSaveFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter)
{
    if (auto* sink = MessageBoxSink::Active())
        return FromSink(sink, MessageBoxSink::Kind::SaveFile, caption, dir, filter).value(0);
    return Pick(parent, caption, dir, filter, QFileDialog::AnyFile, QFileDialog::AcceptSave, {}).value(0);
}
