// A folder replaced by a fresh copy of another, safe against a second process
// doing the same at the same moment (two clients started from one folder).
#pragma once

#include <QString>

#include <expected>

namespace FreshCopy {

struct Outcome {
    std::expected<void, QString> removed; // the previous folder taken away
    std::expected<void, QString> copied;  // the fresh copy put in its place
};

// The copy is built beside `target` under a name of this run and renamed into
// place, so `target` never holds a half-removed or half-written tree that
// another run could trip over. When another run put its copy there first,
// that copy (of the same source) stays. A failed copy still leaves `target`
// removed, as a plain remove-then-copy would.
Outcome Replace(const QString& source, const QString& target);

} // namespace FreshCopy
