#pragma once
// Runs the row menus of the task pages. A menu runs modally at the cursor;
// tests install a runner of their own that reads the menu and triggers an
// entry without a modal loop.
#include <functional>

class QMenu;

namespace MenuRunner {

using Runner = std::function<void(QMenu* menu)>;

// Runs `menu` and deletes it afterwards, unless it went with its parent.
void Run(QMenu* menu);
// Replaces how menus run; an empty runner restores the modal one.
void Set(Runner runner);

} // namespace MenuRunner
