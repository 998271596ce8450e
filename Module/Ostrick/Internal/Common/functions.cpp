#include "Common/functions.h"

#include "Common/controller.h"

namespace Functions {

std::function<bool()> uploadingChecker;

void setUploadingChecker(std::function<bool()> check)
{
    uploadingChecker = std::move(check);
}

bool isUploading()
{
    return uploadingChecker ? uploadingChecker() : false;
}

QWidget* rootWidget()
{
    return Controller::instance()->root;
}

bool checkScriptUpdate()
{
    return false;
}

} // namespace Functions
