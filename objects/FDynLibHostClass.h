#pragma once

#include "objects/CmObject.h"
#include "objects/IDynamicLibrary.h"

class FDynLibrary;

// The library object behind IDynamicLibrary: holds at most one loaded FDynLibrary, unloaded when
// the object goes. Created by the IDynamicLibrary ID through the class registry.
//
// Threads: the count is atomic; loading and lookups are for one thread at a time.
class FDynLibHostClass : public CmObject, public IDynamicLibrary {
    DECLARE_CMOBJECT_CLASS(FDynLibHostClass, CmObject, "FDynLibHostClass")
    DECLARE_FOBJECT_REFCOUNT(CmObject)

    FDynLibHostClass();
    ~FDynLibHostClass() override;

    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override;

    [[nodiscard]] ResultCode load(IPath2* path) override;
    [[nodiscard]] void* getHandle() override;
    [[nodiscard]] void* getProcAddress(const char* name) override;

    [[nodiscard]] IPtr<CmObject> clone() const override;

private:
    // The class registry's record under the IDynamicLibrary ID: a new object, handed out as that
    // interface.
    static FUnknown* createLibraryInterface();
    static const MetaClass kLibraryIdRecord;

    IPtr<FDynLibrary> m_library;
};
