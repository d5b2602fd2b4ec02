#pragma once

#include "core/base/FObject.h"
#include "core/base/IPtr.h"
#include "core/base/MetaClasses.h"

#include <atomic>

class IStringResult;
class MetaClass;

// The process's class registry: creates objects from a class name or a 16-byte class ID, through
// the MetaClass records that register themselves in it. Made on the first request that asks for
// creation (the first record does) and released when the module unloads.
//
// Threads: every operation may be called from any thread. Create functions run without any of the
// registry's locks held, so they may register further classes.
class ClassFactory : public FObject {
    DECLARE_FOBJECT_CLASS(ClassFactory, FObject, "ClassFactory")

    // The registry, borrowed; null when it was never made (create false) or the module unloaded.
    [[nodiscard]] static ClassFactory* instance(bool create);

    // Records are borrowed: each must leave (unregisterClass) before it is destroyed, as MetaClass
    // does by itself.
    void registerClass(const MetaClass* record);
    void unregisterClass(const MetaClass* record);

    // The first record registered under exactly this name, or null. The persistent name of an
    // aliased class is found through its alias record.
    [[nodiscard]] const MetaClass* findByName(const char* name) const;
    [[nodiscard]] const MetaClass* findByClassId(const TUID& classId) const;

    // A new object of the named class, or, when no class has the name and it is 32 hexadecimal
    // digits of a valid ID, of the class with that ID. Empty for an unknown class or one without a
    // create function.
    [[nodiscard]] IPtr<FUnknown> createByName(const char* name) const;
    // A new object of the class with this ID; empty for an unknown class or one without a create
    // function.
    [[nodiscard]] IPtr<FUnknown> createByClassId(const TUID& classId) const;

    // What names the object's class so that it can be made again: for a library object its class
    // name, or with persistent its record's persistent name; otherwise the class ID an
    // IPersistentState answers, as 32 hexadecimal digits (with persistent only when this registry
    // knows the ID). False, the receiver untouched, when neither names it. Both are borrowed.
    [[nodiscard]] bool getClassIdentity(FUnknown* object, IStringResult& receiver, bool persistent) const;

private:
    MetaClasses m_classes;
    static inline std::atomic<ClassFactory*> s_instance = nullptr;
};
