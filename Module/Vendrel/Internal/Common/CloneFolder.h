#pragma once
// Where task clones are edited: each in a folder of its own ("vendrel_" and
// a time stamp) below this per-user root, "TaskClone" of the user's cache
// folder (Platform::Paths::CacheDir), never the application folder.
#include <QString>

QString CloneFolderRoot();
