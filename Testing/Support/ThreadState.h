#pragma once
// What a named thread of this process has done: its scheduling state ('S'
// while it sleeps, 'R' once woken) and how often it has gone to sleep. A
// wake-up makes the thread runnable before the waking call returns, so a
// state taken before and after a call tells whether the call woke it, with
// no pause to wait out. Linux only (/proc).
#include <QString>

namespace TestKit {

struct ThreadState {
    char state = 0;
    long sleeps = -1;
    bool operator==(const ThreadState&) const = default;
};

// The newest thread named `name`; empty without one.
ThreadState ThreadNow(const QString& name);
// Waits until that thread sleeps.
bool ThreadSleeps(const QString& name);

} // namespace TestKit
