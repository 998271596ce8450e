#pragma once

#include <QString>
#include <QWidget>

// One window that shows every widget of the kit in its default look.
namespace Gallery {
QWidget* BuildMainPage();
QWidget* BuildLoginPage();
// A message box and a wait box, laid into a plain widget for a picture.
QWidget* BuildBoxesPage();
// Saves a picture of each page into `folder`; false when one fails.
bool SaveScreenshots(const QString& folder);
} // namespace Gallery
