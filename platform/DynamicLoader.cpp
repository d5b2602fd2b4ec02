/*
 * Wraps the loader's C calls so that null handles, paths and names are answered without reaching
 * it, and its texts leave as owned strings.
 */
#include "platform/DynamicLoader.h"

#include <climits>
#include <cstdlib>
#include <dlfcn.h>
#include <link.h>
#include <memory>
#include <unistd.h>

namespace Platform {

namespace {

// The loader names the main program as it was started (often a relative path); the kernel
// knows its real file.
std::string mainProgramFile()
{
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path);
    // readlink adds no terminator and cuts a long path silently, so a result that fills the buffer
    // counts as cut and gives an empty string.
    return length > 0 && std::size_t(length) < sizeof path ? std::string(path, std::size_t(length)) : std::string();
}

std::string absolutePath(const char* path)
{
    if (path[0] == '/')
        return path;
    // Given no buffer, realpath allocates the result with malloc, hence the free deleter.
    const std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path, nullptr), &std::free);
    return resolved ? std::string(resolved.get()) : std::string();
}

} // namespace

void* openSharedObject(const char* path)
{
    // dlopen answers a null path with a handle to the main program, so that case is refused first.
    return path && path[0] ? dlopen(path, RTLD_NOW | RTLD_LOCAL) : nullptr;
}

std::string takeLoaderError()
{
    const char* text = dlerror();
    return text ? std::string(text) : std::string();
}

void closeSharedObject(void* handle)
{
    if (handle)
        dlclose(handle);
}

void* findSharedObjectSymbol(void* handle, const char* name)
{
    return handle && name ? dlsym(handle, name) : nullptr;
}

std::string sharedObjectFileOf(const void* address)
{
    Dl_info info {};
    link_map* map = nullptr;
    if (dladdr1(address, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) == 0 || map == nullptr)
        return {};
    // The loader leaves the main program's name empty in its link map.
    if (map->l_name == nullptr || map->l_name[0] == 0)
        return mainProgramFile();
    return absolutePath(map->l_name);
}

} // namespace Platform
