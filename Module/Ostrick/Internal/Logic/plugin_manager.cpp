#include "Logic/plugin_manager.h"

PluginManager* PluginManager::instance()
{
    static PluginManager manager;
    return &manager;
}

bool PluginManager::start()
{
    return true;
}
