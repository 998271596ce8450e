#pragma once
// One shape for every timing struct (deadlines, pauses, poll intervals that
// tests shorten): fields with defaults; Get() hands out a copy and Set()
// replaces the whole struct, both under the struct's own lock.
//
//   struct XTiming : Utils::Timing<XTiming> {
//       std::chrono::milliseconds poll{50};
//       UTILS_TIMING_STORE(XTiming);
//   };
//   UTILS_TIMING_DEFINE(XTiming)      // in exactly one .cpp of the owner
//
//   XTiming::Get().poll;              // callers
//   auto t = XTiming::Get(); t.poll = 5ms; XTiming::Set(t);   // tests
//
// The storage is defined once, in the owner's .cpp, never inline in a
// header: an inline static would give every shared object and test binary a
// copy of its own (module libraries and Utils hide their symbols), and a
// test's Set would not reach the library. A struct owned by Utils is
// UTILS_EXPORT, so its Store() is exported and every binary uses the one
// inside Utils.
#include <mutex>

namespace Utils {

template <typename T>
struct TimingStore {
    std::mutex mutex;
    T value;
};

template <typename T>
struct Timing {
    static T Get()
    {
        TimingStore<T>& store = T::Store();
        std::lock_guard lock(store.mutex);
        return store.value;
    }

    static void Set(const T& value)
    {
        TimingStore<T>& store = T::Store();
        std::lock_guard lock(store.mutex);
        store.value = value;
    }
};

} // namespace Utils

// Declares the struct's one storage (inside the struct).
#define UTILS_TIMING_STORE(T) static ::Utils::TimingStore<T>& Store()

// Defines it (in one .cpp of the library or program that owns the struct).
#define UTILS_TIMING_DEFINE(T)                \
    ::Utils::TimingStore<T>& T::Store()       \
    {                                         \
        static ::Utils::TimingStore<T> store; \
        return store;                         \
    }
