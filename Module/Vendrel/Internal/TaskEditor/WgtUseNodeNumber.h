#pragma once
// Asks how many machines an underway task may use, from its present number
// up to its maximum.
#include <optional>

#include <Utils/Dialog.h>

namespace Ui {
class WgtUseNodeNumber;
}

class WgtUseNodeNumber : public Dialog {
    Q_OBJECT

public:
    WgtUseNodeNumber();
    ~WgtUseNodeNumber() override;

    // Runs the dialog; the new number, empty when not accepted or unchanged.
    std::optional<int> SelectNodeNumber(int current, int max);

private:
    Ui::WgtUseNodeNumber* ui;
};
