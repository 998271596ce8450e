#include "Common/MenuRunner.h"

#include <QCursor>
#include <QMenu>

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
    if (!menu)
        return;
    if (Current())
        Current()(menu);
    else
        menu->exec(QCursor::pos());
}

void Set(Runner runner)
{
    Current() = std::move(runner);
}

} // namespace MenuRunner
