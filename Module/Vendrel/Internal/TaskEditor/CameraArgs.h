#pragma once
#include <QString>

// One camera or layer row as the camera editor edits it.
struct CameraArgs {
    QString name;
    int width = 0;
    int height = 0;
    QString frames;
    QString outputPath;
    QString imFile;
    QString lcFile;
    bool rendUsesamp = false;
    double rendThre = 0.0;
    int rendMaxsamp = 0;
    int rendMinsamp = 0;
    double rendTime = 0.0;
};
