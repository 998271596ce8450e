#pragma once
// The drop-down view of the module's combo boxes: a plain list view that
// never scrolls sideways, so long names are cut at the popup's edge instead
// of pushing a scroll bar under the entries.
#include <QListView>

class DownListView : public QListView {
    Q_OBJECT

public:
    explicit DownListView(QWidget* parent = nullptr);
};
