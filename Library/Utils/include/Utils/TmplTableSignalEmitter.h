#pragma once

#include <QObject>

#include "Utils/UtilsExport.h"

// Carries the signals of a template table, which cannot declare its own.
class UTILS_EXPORT TmplTableSignalEmitter : public QObject {
    Q_OBJECT

public:
    explicit TmplTableSignalEmitter(QObject* parent = nullptr);
    ~TmplTableSignalEmitter() override;

signals:
    void SglCheckStateChanged();
};
