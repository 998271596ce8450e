#pragma once
// The lock of a task record that worker threads write while the GUI thread
// reads it. Copying a record gives the copy a fresh, unlocked mutex, so a
// record can hand out a snapshot of itself.
#include <mutex>

namespace Model {

struct RecordLock {
    mutable std::mutex mutex;

    RecordLock() = default;
    RecordLock(const RecordLock&) {}
    RecordLock& operator=(const RecordLock&) { return *this; }
};

} // namespace Model
