#pragma once

#include "services/components/FComponentDescription.h"

// A class built into the plug-in that hands out a plain interface: the compiled-in create function
// makes it, with the user data given at registration (passed through, never owned), and instances
// are held by a CmDelegatingUnknown where a library object is wanted.
class FCompiledInComponentDescription : public FComponentDescription {
    DECLARE_CMOBJECT_CLASS(FCompiledInComponentDescription, FComponentDescription, "FCompiledInComponentDescription")

    // Makes a new interface for the context (borrowed, may be null) with one reference for the
    // caller; null when it cannot.
    using CompiledInCreateFunction = FUnknown* (*)(void* userData, FUnknown* context);

    FCompiledInComponentDescription(const char* category, const char* name, std::int32_t cardinality,
        const FUID& classId, CompiledInCreateFunction create, void* userData);

    // The new interface held by a new CmDelegatingUnknown (no module), which carries the one
    // reference; empty when none is made. The available flag is left as it is.
    [[nodiscard]] IPtr<FUnknown> createInstance(FUnknown* context) override;
    // Wrapped false: the new interface itself, without context; wrapped true: createInstance
    // without context.
    [[nodiscard]] IPtr<FUnknown> createUnknown(bool wrapped) override;
    // With the same create function and user data.
    [[nodiscard]] IPtr<CmObject> clone() const override;

private:
    FCompiledInComponentDescription(const FCompiledInComponentDescription& other);

    CompiledInCreateFunction m_compiledInCreate;
    void* m_userData;
};
