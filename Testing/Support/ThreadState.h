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
// The thread `tid` of this process (for threads that share a name); empty
// without one.
ThreadState ThreadOf(int tid);

// What a sleeping thread waits in, as the system records its call: a lock (a
// plain futex wait), a condition with or without a time limit (a futex bitset
// wait, as a condition variable waits), or none of these (running, or in
// another call).
enum class FutexWait { None, Lock, Condition, TimedCondition };
FutexWait FutexWaitOf(int tid);
// Waits until that thread sleeps.
bool ThreadSleeps(const QString& name);

} // namespace TestKit
