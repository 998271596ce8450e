#include "Common/MenuRunner.h"

#include <QCursor>
#include <QMenu>
#include <QPointer>

namespace MenuRunner {

namespace {

Runner& Current()
{
    static Runner runner;
    return runner;
}

} // namespace

void Run(QMenu* menu)
{
    // The menu's parent may go while it runs, and the menu with it.
    const QPointer<QMenu> guarded(menu);
    if (!guarded)
        return;
    if (Current())
        Current()(menu);
    else
        menu->exec(QCursor::pos());
    delete guarded.data();
}

void Set(Runner runner)
{
    Current() = std::move(runner);
}

} // namespace MenuRunner
