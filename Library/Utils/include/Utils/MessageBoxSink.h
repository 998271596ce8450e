#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

#include "Utils/UtilsExport.h"

// Test kit: while one exists, MessageBox and FilePicker open no window. Tests
// preset the answers of question, input and picker boxes (first in, first
// out) and read back every box that was asked for. Without a preset answer a
// question is declined, an input and a picker are cancelled.
class UTILS_EXPORT MessageBoxSink {
public:
    // Info and Warning are for modules with notice boxes of their own, which
    // record to the sink so tests can tell them from errors.
    enum class Kind { Error, Question, Input, Wait, Folder, OpenFile, OpenFiles, SaveFile, Info, Warning };

    struct Box {
        Kind kind;
        QString title;  // title, prompt box title or picker caption
        QString text;   // message, prompt or the picker's start folder
        QString button; // confirming button text, or the picker's filter
    };

    MessageBoxSink();
    ~MessageBoxSink();
    MessageBoxSink(const MessageBoxSink&) = delete;
    MessageBoxSink& operator=(const MessageBoxSink&) = delete;

    void AnswerQuestion(bool confirm);
    void AnswerInput(std::optional<QString> text);
    // One picker call's answer: a folder or file list; empty means cancel.
    void AnswerPicker(const QStringList& paths);

    QList<Box> Shown() const;
    QList<Box> Shown(Kind kind) const;
    void Clear();

    // The installed sink, or null. Internal to MessageBox and FilePicker.
    static MessageBoxSink* Active();
    void Record(const Box& box);
    bool TakeQuestionAnswer();
    std::optional<QString> TakeInputAnswer();
    QStringList TakePickerAnswer();

private:
    struct State;
    State* state;
};
