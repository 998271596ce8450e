#pragma once
// Helpers of the task editor tests: fixture task documents, a task folder
// per test and the editor's widgets by name.
#include <QString>
#include <QVariantMap>
#include <QWidget>

#include "Support/Files.h"

namespace EditorTest {

// The fixture document `name` (under fixtures/), with "@MAPS@" replaced by
// `mapsDir`.
QVariantMap Fixture(const QString& name, const QString& mapsDir = QString());
// A new empty folder under the test root.
QString NewFolder(const QString& name);
// Reads a JSON file of `folder`; an invalid value when it is missing.
QVariant ReadJson(const QString& folder, const QString& name);

template <class T>
T* Child(QWidget* parent, const char* name)
{
    return parent->findChild<T*>(name);
}

} // namespace EditorTest
