/*
 * A bare QObject: construction only passes the parent on.
 */
#include "Utils/TmplTableSignalEmitter.h"

TmplTableSignalEmitter::TmplTableSignalEmitter(QObject* parent)
    : QObject(parent)
{
}

TmplTableSignalEmitter::~TmplTableSignalEmitter() = default;
