/*
 * Sends a drag-enter event and, if the widget accepts it, a drop event straight to the widget,
 * with no pointer movement or drag session.
 */
#include "ModalDriver/DropFiles.h"

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QWidget>
#include <QUrl>

namespace TestKit {

bool DropFiles(QWidget* target, const QStringList& paths)
{
    // The events only point to this data; sendEvent returns after handling, so it may live on the
    // stack.
    QMimeData mime;
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls << QUrl::fromLocalFile(path);
    mime.setUrls(urls);
    const QPoint at(10, 10);
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
    return true;
}

} // namespace TestKit
