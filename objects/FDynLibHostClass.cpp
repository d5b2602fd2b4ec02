#include "objects/FDynLibHostClass.h"

#include "core/system/FDynLibrary.h"
#include "objects/IPath2.h"

#include <string>

namespace {

std::size_t lengthOf(const char16_t* text)
{
    return std::char_traits<char16_t>::length(text);
}

// Paths cut their texts to the buffer: a full text that fills it may be the start of a longer one,
// which names another file. It is taken only when its folder and name, which make it up, both fit
// and add up to it.
bool fitsWhole(IPath2& path, const char16_t* fullPath)
{
    constexpr std::size_t kLongest = IPath2::kTextCapacity - 1;
    if (lengthOf(fullPath) < kLongest)
        return true;
    char16_t folder[IPath2::kTextCapacity] = {};
    char16_t name[IPath2::kTextCapacity] = {};
    if (path.getFolder(folder) != kResultOk || path.getName(name) != kResultOk)
        return false;
    const std::size_t folderLength = lengthOf(folder);
    const std::size_t nameLength = lengthOf(name);
    return folderLength < kLongest && nameLength < kLongest && folderLength + nameLength == kLongest;
}

} // namespace

// Not creatable by name: the class registry makes it by the IDynamicLibrary ID only.
const MetaClass FDynLibHostClass::kMetaClass("FDynLibHostClass", nullptr, nullptr, &CmObject::kMetaClass);
const MetaClass FDynLibHostClass::kLibraryIdRecord(
    nullptr, &FDynLibHostClass::createLibraryInterface, IDynamicLibrary::iid.bytes());

FUnknown* FDynLibHostClass::createLibraryInterface()
{
    return static_cast<IDynamicLibrary*>(new FDynLibHostClass);
}

FDynLibHostClass::FDynLibHostClass() = default;

FDynLibHostClass::~FDynLibHostClass() = default;

ResultCode FDynLibHostClass::queryInterface(const TUID& iid, void** object)
{
    if (answerQuery<IDynamicLibrary>(this, iid, object))
        return kResultOk;
    return CmObject::queryInterface(iid, object);
}

ResultCode FDynLibHostClass::load(IPath2* path)
{
    if (m_library)
        return kAlreadyLoaded;
    char16_t fullPath[IPath2::kTextCapacity] = {};
    if (!path || path->getFullPath(fullPath) != kResultOk || fullPath[0] == 0 || !fitsWhole(*path, fullPath))
        return kResultFalse;
    auto library = makeObject<FDynLibrary>(fullPath, FDynLibrary::AddExtension::No);
    if (!library->isLoaded())
        return kResultFalse;
    m_library = std::move(library);
    return kResultOk;
}

void* FDynLibHostClass::getHandle()
{
    return m_library ? m_library->getHandle() : nullptr;
}

void* FDynLibHostClass::getProcAddress(const char* name)
{
    return m_library && name ? m_library->getProcAddress(name) : nullptr;
}

IPtr<CmObject> FDynLibHostClass::clone() const
{
    // A loaded library belongs to one holder; the copy starts without one.
    return makeObject<FDynLibHostClass>();
}
