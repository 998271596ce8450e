#pragma once
// Opens a page of the product web site in the module's modal browser window.
// Tests swap the opener so that no web engine starts.
#include <QString>

#include <functional>

class QWidget;

namespace RechargePage {

using Opener = std::function<void(QWidget* parent, const QString& url, const QString& title)>;
// Replaces the opener; an empty one restores the modal browser window.
void SetOpener(Opener opener);
// Shows `url` modally over `parent` under `title`; returns when it is closed.
void Open(QWidget* parent, const QString& url, const QString& title);

} // namespace RechargePage
