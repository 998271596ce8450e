/*
 * Stands in for message boxes: while a sink is active, MessageBox records what it would show and
 * takes a queued answer instead of opening a dialog. Answers are queued beforehand, one queue per
 * kind, and are used up in the order given. Every access to the record and the queues holds the
 * state's mutex; the active pointer is atomic.
 */
#include "Utils/MessageBoxSink.h"

#include <QMutex>
#include <QMutexLocker>
#include <QQueue>

#include <atomic>

namespace {
std::atomic<MessageBoxSink*> active{nullptr};
}

struct MessageBoxSink::State {
    mutable QMutex mutex;
    QList<Box> shown;
    QQueue<bool> questions;
    QQueue<std::optional<QString>> inputs;
    QQueue<QStringList> pickers;
    MessageBoxSink* previous = nullptr;
};

MessageBoxSink::MessageBoxSink()
    : state(new State)
{
    // Sinks nest: the newest is active and remembers the one before. They must be destroyed in
    // reverse order, as the destructor puts back the remembered pointer whatever is active then.
    state->previous = active.exchange(this);
}

MessageBoxSink::~MessageBoxSink()
{
    active.store(state->previous);
    delete state;
}

MessageBoxSink* MessageBoxSink::Active()
{
    return active.load();
}

void MessageBoxSink::AnswerQuestion(bool confirm)
{
    QMutexLocker lock(&state->mutex);
    state->questions.enqueue(confirm);
}

void MessageBoxSink::AnswerInput(std::optional<QString> text)
{
    QMutexLocker lock(&state->mutex);
    state->inputs.enqueue(std::move(text));
}

void MessageBoxSink::AnswerPicker(const QStringList& paths)
{
    QMutexLocker lock(&state->mutex);
    state->pickers.enqueue(paths);
}

QList<MessageBoxSink::Box> MessageBoxSink::Shown() const
{
    QMutexLocker lock(&state->mutex);
    return state->shown;
}

QList<MessageBoxSink::Box> MessageBoxSink::Shown(Kind kind) const
{
    QList<Box> result;
    // Shown() locks and returns a copy, so the filter runs without the lock; taking the mutex here
    // as well would deadlock.
    for (const Box& box : Shown())
        if (box.kind == kind)
            result.append(box);
    return result;
}

void MessageBoxSink::Clear()
{
    QMutexLocker lock(&state->mutex);
    state->shown.clear();
}

void MessageBoxSink::Record(const Box& box)
{
    QMutexLocker lock(&state->mutex);
    state->shown.append(box);
}

bool MessageBoxSink::TakeQuestionAnswer()
{
    QMutexLocker lock(&state->mutex);
    // With no answer queued the question counts as declined.
    return state->questions.isEmpty() ? false : state->questions.dequeue();
}

std::optional<QString> MessageBoxSink::TakeInputAnswer()
{
    QMutexLocker lock(&state->mutex);
    return state->inputs.isEmpty() ? std::nullopt : state->inputs.dequeue();
}

QStringList MessageBoxSink::TakePickerAnswer()
{
    QMutexLocker lock(&state->mutex);
    return state->pickers.isEmpty() ? QStringList() : state->pickers.dequeue();
}
