#pragma once
// Drops files on a widget as a file manager does.
#include <QStringList>

class QWidget;

namespace TestKit {

// Drags `paths` over `target`; when the drag is accepted, drops them there.
// Whether it was accepted.
bool DropFiles(QWidget* target, const QStringList& paths);

} // namespace TestKit
