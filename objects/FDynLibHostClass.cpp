#include "objects/FDynLibHostClass.h"

#include "core/system/FDynLibrary.h"
#include "objects/IPath2.h"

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
    if (!path || path->getFullPath(fullPath) != kResultOk || fullPath[0] == 0)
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
