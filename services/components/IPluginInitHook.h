#pragma once

#include <cstdint>

class FDefaults;
class FModule;
struct PluginClassInfoUnicode;

namespace ComponentRegistry {

// Hears of every class of a component module as the registry enters it: restored from the module
// cache, or read from the loaded module's factory. Not referenced: a hook removes itself
// (FComponentRegistry::removePluginInitHook) before it goes.
//
// Threads: called on the thread that scans. Arguments are borrowed for the call; the cache group
// is the module's, which a hook may read or, when a class was loaded, add entries to.
class IPluginInitHook {
public:
    virtual void classRestored(
        FModule* module, const PluginClassInfoUnicode* info, std::int32_t classIndex, FDefaults* cacheGroup)
        = 0;
    virtual void classLoaded(
        FModule* module, const PluginClassInfoUnicode* info, std::int32_t classIndex, FDefaults* cacheGroup)
        = 0;

protected:
    ~IPluginInitHook() = default;
};

} // namespace ComponentRegistry
