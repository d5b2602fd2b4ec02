/*
 * Turns a 16-bit name into UTF-8 paths and tries them in turn until one opens; the handle then
 * serves symbol lookups until unload. A non-null m_handle is what counts as loaded, and m_isBundle
 * decides whether unload closes it.
 */
#include "core/system/FDynLibrary.h"

#include "core/detail/ModuleFile.h"
#include "core/text/String.h"
#include "platform/BundleLayout.h"
#include "platform/DynamicLoader.h"

#include <string>

namespace {

std::string utf8Of(const char16_t* name)
{
    String text(name);
    // Text that cannot be converted comes back empty, which init refuses like an empty name.
    if (!text.convertTo8Bit(CodePage::UTF8))
        return {};
    return text.text8();
}

bool isAbsolute(const std::string& path)
{
    return !path.empty() && path.front() == '/';
}

} // namespace

FDynLibrary::FDynLibrary(const char16_t* name, AddExtension addExtension)
{
    if (name)
        static_cast<void>(init(name, addExtension));
}

FDynLibrary::~FDynLibrary()
{
    static_cast<void>(unload());
}

bool FDynLibrary::init(const char16_t* name, AddExtension addExtension)
{
    if (isLoaded())
        return true;
    const std::string base = utf8Of(name);
    if (base.empty())
        return false;
    const bool withExtension = addExtension == AddExtension::Yes;
    const std::string folder = Core::detail::ModuleFile::folder();

    const std::string bundle = base + (withExtension ? ".bundle" : "");
    // The folder is joined as it stands, with no separator added here. "Foo" with extensions tries
    // folder + "Foo.bundle", folder + "Foo.so", then "Foo.so"; "/x/Foo" tries only "/x/Foo.bundle"
    // and "/x/Foo.so".
    if (loadBundle(isAbsolute(bundle) ? bundle : folder + bundle))
        return true;
    const std::string library = base + (withExtension ? ".so" : "");
    if (!isAbsolute(library) && loadLibrary(folder + library))
        return true;
    return loadLibrary(library);
}

bool FDynLibrary::loadBundle(const std::string& path)
{
    m_handle = Platform::openSharedObject(Platform::bundleExecutablePath(path).c_str());
    m_isBundle = m_handle != nullptr;
    return m_isBundle;
}

bool FDynLibrary::loadLibrary(const std::string& path)
{
    // Leaves m_isBundle alone: init gets here only after loadBundle has failed and set it to
    // false.
    m_handle = Platform::openSharedObject(path.c_str());
    return m_handle != nullptr;
}

void* FDynLibrary::getProcAddress(const char* functionName) const
{
    return Platform::findSharedObjectSymbol(m_handle, functionName);
}

bool FDynLibrary::unload()
{
    if (!isLoaded())
        return false;
    if (m_isBundle)
        Platform::closeSharedObject(m_handle);
    m_handle = nullptr;
    m_isBundle = false;
    return true;
}
