#pragma once
// The batch command line that makes a DCC application analyse a scene with
// our start-up script. The executable itself is the one the customer chose.
#include <QString>
#include <QStringList>

#include <optional>

// The arguments for application type `appType` and the scene file `scene`;
// none for a type that cannot be analysed on this machine.
std::optional<QStringList> AnalysisArguments(int appType, const QString& scene);
