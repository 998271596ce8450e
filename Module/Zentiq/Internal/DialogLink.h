#pragma once

#include <mutex>

class WgtDownloader;

namespace Zentiq {

// The only way a batch reaches its dialog from a worker thread. The dialog
// cuts the link before it goes; a batch that runs on finds nobody there.
class DialogLink {
public:
    explicit DialogLink(WgtDownloader* dialog)
        : dialog(dialog)
    {
    }

    // Runs `use` with the dialog while it exists; the dialog waits meanwhile.
    template <class Use>
    void With(Use use)
    {
        std::lock_guard lock(mutex);
        if (dialog)
            use(dialog);
    }

    void Cut()
    {
        std::lock_guard lock(mutex);
        dialog = nullptr;
    }

private:
    std::mutex mutex;
    WgtDownloader* dialog;
};

} // namespace Zentiq
