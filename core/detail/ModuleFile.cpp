#include "core/detail/ModuleFile.h"

#include "platform/DynamicLoader.h"

namespace Core::detail::ModuleFile {

namespace {

// Lives in this module, wherever the core library is linked in.
const char kAnchor = 0;

} // namespace

std::string path()
{
    return Platform::sharedObjectFileOf(&kAnchor);
}

std::string folder()
{
    const std::string file = path();
    const std::size_t slash = file.rfind('/');
    return slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
}

} // namespace Core::detail::ModuleFile
