#include "plugin/detail/ModuleState.h"

#include "core/base/Singleton.h"

#include <dlfcn.h>
#include <link.h>

namespace {

std::atomic<RemoteVUX::detail::ModuleState*> s_state = nullptr;

} // namespace

namespace RemoteVUX::detail {

ModuleState* moduleState()
{
    return processObject(s_state);
}

void* moduleBundle()
{
    const ModuleState* state = moduleState();
    return state ? state->moduleBundle : nullptr;
}

const char* moduleBundlePath()
{
    const ModuleState* state = moduleState();
    return state ? state->moduleBundlePath : "";
}

void* retainLoaderHandle(void* handle)
{
    link_map* map = nullptr;
    if (handle == nullptr || dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr || map->l_name == nullptr)
        return nullptr;
    // Only an object that is loaded already: this takes one more count on it, never a new load.
    return dlopen(map->l_name, RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
}

void releaseLoaderHandle(void* handle)
{
    if (handle)
        dlclose(handle);
}

} // namespace RemoteVUX::detail
