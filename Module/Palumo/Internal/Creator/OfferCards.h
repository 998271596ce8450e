#pragma once
// The cells of the node creator's offer lists: a host type with the
// customer's price, a pay type of it, and a system-disk size. Each formats its
// message once and keeps a copy, which the creator reads back.
#include <QWidget>

#include "bs.pb.h"

class QLabel;

class HostTypeCard : public QWidget {
    Q_OBJECT

public:
    HostTypeCard(const pb::NodeTypeDesc& desc, QWidget* parent);
    const pb::NodeTypeDesc& Desc() const { return desc; }

private:
    pb::NodeTypeDesc desc;
};

class PayTypeCard : public QWidget {
    Q_OBJECT

public:
    PayTypeCard(const pb::prepaidDesc& desc, QWidget* parent);
    const pb::prepaidDesc& Desc() const { return desc; }

private:
    pb::prepaidDesc desc;
};

class SystemDiskCard : public QWidget {
    Q_OBJECT

public:
    SystemDiskCard(const pb::SystemDiskSizeDesc& desc, QWidget* parent);
    const pb::SystemDiskSizeDesc& Desc() const { return desc; }

private:
    pb::SystemDiskSizeDesc desc;
};

// The customer's hourly price of a host type: `userDiscount` percent of the
// list price, in single precision as the service computes it.
float CustomerPrice(const pb::NodeTypeDesc& desc);
