#pragma once
#include <QString>

// Whether `text` (already simplified) is a frame range: "1-100", "1-100:5",
// or a comma list of frames and ranges such as "1,3,5-12".
bool CheckFrameRange(const QString& text);
