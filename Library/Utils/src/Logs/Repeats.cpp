/*
 * Keeps repeated log lines from flooding the log: the first is written at once, and its likes are
 * counted until a time window ends. Log either writes a line or counts it and has Arm start a
 * timer; the timer calls WindowEnded, which writes the last counted line with the number of
 * repeats. Log, WindowEnded and the destructor take the mutex, and the helpers they call rely on
 * its being held.
 */
#include "Utils/LogRepeats.h"

#include "Utils/Logs.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <chrono>
#include <mutex>

namespace Logs {

// Shared so that a timer can hold a weak pointer and find out whether the Repeats object is gone.
struct Repeats::State {
    using Clock = std::chrono::steady_clock;

    std::mutex mutex;
    bool open = false; // a line was written and its window has not ended
    std::string same;  // what the lines of the open window share
    Clock::time_point ends;
    bool armed = false; // a window-end timer is on its way
    // The lines counted, not written; the last of them.
    int counted = 0;
    google::LogSeverity severity = google::GLOG_INFO;
    std::string text;
    std::source_location where;

    static void Write(google::LogSeverity severity, const std::source_location& where, const std::string& text)
    {
        // LogMessage is built directly, so the log shows the caller's file and line; the LOG macro
        // would show this one.
        google::LogMessage(where.file_name(), static_cast<int>(where.line()), severity).stream() << text;
    }

    void WriteCount()
    {
        if (counted == 0)
            return;
        Write(severity, where, text + "（重复 " + std::to_string(counted) + " 次）");
        counted = 0;
    }

    // Without an application there is no timer: the count then waits for a later Log call or the
    // destructor.
    static void Arm(const std::shared_ptr<State>& self, Clock::duration delay)
    {
        QCoreApplication* app = QCoreApplication::instance();
        if (!app)
            return;
        self->armed = true;
        // Rounded up, since a delay cut from 2.3 to 2 ms would fire before the window ends.
        const int ms = static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(delay).count());
        const std::weak_ptr<State> weak = self;
        const auto start = [weak, ms, app] {
            QTimer::singleShot(ms, Qt::CoarseTimer, app, [weak] {
                if (const std::shared_ptr<State> state = weak.lock())
                    state->WindowEnded(state);
            });
        };
        // A timer starts only on a thread with an event loop.
        if (QThread::currentThread() == app->thread())
            start();
        else
            QMetaObject::invokeMethod(app, start, Qt::QueuedConnection);
    }

    void WindowEnded(const std::shared_ptr<State>& self)
    {
        std::lock_guard lock(mutex);
        armed = false;
        // The window may stay open here, because Log compares the end time itself.
        if (counted == 0)
            return;
        const Clock::time_point now = Clock::now();
        // It can also be a timer left from an earlier window, after a different line opened a new
        // one; it is armed again for the time that remains.
        if (now < ends) { // a coarse timer may come a little early
            Arm(self, ends - now);
            return;
        }
        WriteCount();
        open = false;
    }
};

Repeats::Repeats()
    : state(std::make_shared<State>())
{
}

Repeats::~Repeats()
{
    // Repeats still counted would otherwise be lost with the object.
    std::lock_guard lock(state->mutex);
    state->WriteCount();
}

void Repeats::Log(google::LogSeverity severity, const std::string& text, const std::string& same,
                  std::source_location where)
{
    State& s = *state;
    // Lines whose text varies, such as a rising attempt number, count as repeats if they pass the
    // same key.
    const std::string& key = same.empty() ? text : same;
    std::lock_guard lock(s.mutex);
    const State::Clock::time_point now = State::Clock::now();
    // The timer may be late or absent, so an expired window is also settled here, before the new
    // line is judged.
    if (s.open && now >= s.ends) {
        s.WriteCount();
        s.open = false;
    }
    if (s.open && key == s.same) {
        // Repeats do not extend the window. Were it 10 s, lines at 0, 3 and 7 s would give the
        // first line at once and, at about 10 s, the third with "重复 2 次".
        ++s.counted;
        s.severity = severity;
        s.text = text;
        s.where = where;
        if (!s.armed)
            State::Arm(state, s.ends - now);
        return;
    }
    // A different line closes the run early; its count goes first to keep the log in order.
    s.WriteCount();
    State::Write(severity, where, text);
    s.open = true;
    s.same = key;
    s.ends = now + Bounds::Get().repeatWindow;
}

} // namespace Logs
