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
}

QString FilePicker::GetExistingDirectory(QWidget* parent, const QString& caption, const QString& dir,
                                         QFileDialog::Options options)
{
    if (auto* sink = MessageBoxSink::Active())
        return FromSink(sink, MessageBoxSink::Kind::Folder, caption, dir, {}).value(0);
    return QFileDialog::getExistingDirectory(parent, caption, dir, options);
}

QString FilePicker::GetOpenFileName(QWidget* parent, const QString& caption, const QString& dir,
                                    const QString& filter)
{
    if (auto* sink = MessageBoxSink::Active())
        return FromSink(sink, MessageBoxSink::Kind::OpenFile, caption, dir, filter).value(0);
    return QFileDialog::getOpenFileName(parent, caption, dir, filter);
}

QStringList FilePicker::GetOpenFileNames(QWidget* parent, const QString& caption, const QString& dir,
                                         const QString& filter)
{
    if (auto* sink = MessageBoxSink::Active())
        return FromSink(sink, MessageBoxSink::Kind::OpenFiles, caption, dir, filter);
    return QFileDialog::getOpenFileNames(parent, caption, dir, filter);
}

QString FilePicker::GetSaveFileName(QWidget* parent, const QString& caption, const QString& dir,
                                    const QString& filter)
{
    if (auto* sink = MessageBoxSink::Active())
        return FromSink(sink, MessageBoxSink::Kind::SaveFile, caption, dir, filter).value(0);
    return QFileDialog::getSaveFileName(parent, caption, dir, filter);
}
