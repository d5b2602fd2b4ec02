#pragma once

#include "objects/CmObject.h"

#include "core/base/IPtr.h"

#include <atomic>

class IModuleUse;
class IPersistentState;

// A library object that stands for a plain component instance (any FUnknown), so that it can be
// held where a CmObject is expected: in a variant, an attribute set, a container. Interface queries
// are answered by the instance (querying the wrapper for FUnknown gives the instance). The
// instance's class ID and state (IPersistentState) are what the wrapper persists:
//
//   binary record: the class ID as a CmUID record, then the state as an attribute set's record;
//   attribute form: "GUID", the class ID as 32 hexadecimal digits, and "ObjData", a nested set
//   with the state.
//
// Reading (binary or attribute form) never makes a component of the stored class ID, which is the
// data's: the state goes into the instance the wrapper holds, when it is of that class. Attribute
// sets are made through the class registry ("FAttributes").
//
// Threads: one at a time, like its instance.
class CmDelegatingUnknown : public CmObject {
    DECLARE_CMOBJECT_CLASS(CmDelegatingUnknown, CmObject, "CmDelegatingUnknown")

    // The class-registry name of the attribute sets the state is kept in.
    static constexpr const char* kAttributesClassName = "FAttributes";

    // No instance, no module.
    CmDelegatingUnknown() = default;
    // Holds a reference of its own to the instance (null allowed). With a module, counts one use
    // of it for the wrapper's lifetime; the module outlives its uses.
    CmDelegatingUnknown(FUnknown* instance, IModuleUse* module);
    // Shares the other's instance, with a reference of its own; no module.
    explicit CmDelegatingUnknown(const CmDelegatingUnknown& other);
    // Releases the instance, then the module use.
    ~CmDelegatingUnknown() override;

    // Forwarded to the instance; without one, null and kNoInterface.
    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override;

    // The instance, borrowed; null when there is none.
    [[nodiscard]] FUnknown* getInstance() const { return m_instance; }

    // Against another wrapper: equal when both have the same module (not the same instance);
    // otherwise identity.
    [[nodiscard]] bool isEqual(const CmObject* other) const override;
    // Reads the class ID and the saved state, always both, so that the archive stays in step. The
    // class ID comes from the bytes, so no component is ever made from it: the state is loaded
    // only into an instance of that class the wrapper already holds, which is kept. False when
    // there is none, the record cannot be read or the instance refuses the state.
    [[nodiscard]] bool readFrom(IObjectArchive& archive) override;
    // False, nothing written, without an instance that keeps state, or when it gives no state or
    // class ID.
    [[nodiscard]] bool writeTo(IObjectArchive& archive) const override;
    // False, nothing stored, in the same cases as writeTo.
    [[nodiscard]] bool storeAttributes(IAttributeSet& attributes) const override;
    // Like readFrom: the class ID in "GUID" never makes a component. True only when the instance
    // held is of that class and accepted the state in "ObjData"; the instance is kept either way.
    // False, nothing changed, when "GUID" is not 32 hexadecimal digits.
    [[nodiscard]] bool restoreAttributes(IAttributeSet& attributes) override;
    // A new wrapper sharing the instance, without module.
    [[nodiscard]] IPtr<CmObject> clone() const override;

private:
    [[nodiscard]] IPtr<IPersistentState> persistentState() const;
    // The instance's class ID and a new attribute set holding its state; false when either fails.
    [[nodiscard]] bool saveInstance(FUID& classId, IPtr<CmObject>& state) const;
    // The held instance's state interface when the instance is of that class; empty otherwise.
    [[nodiscard]] IPtr<IPersistentState> persistentStateOf(const FUID& classId) const;

    IPtr<FUnknown> m_instance;
    IModuleUse* m_module = nullptr;
};
