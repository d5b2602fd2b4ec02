#pragma once

#include "core/base/FUID.h"
#include "core/base/FUnknown.h"
#include "core/base/IPtr.h"

#include <cstdint>

// The services layer's description of a component class; opaque here.
class FComponentDescription;

// The component registry as the layers below the services layer see it: the registry implements
// it and installs itself (installComponentSource) when the services layer loads, and uninstalls
// itself when the module unloads. Until then, and afterwards, componentSource() is null and the
// callers find no component.
//
// Threads: any thread; create functions run without the registry's lock held.
class IComponentSource {
public:
    // Makes a new instance for the context (borrowed, may be null) of the class the description
    // (borrowed) describes, and hands its one reference to the caller; null when it cannot.
    using CreateFunction = FUnknown* (*)(FUnknown* context, FComponentDescription* description);

    // Enters a component class in the category; a null class ID gives the all-zero ID. True when
    // entered, or when the category already holds a class of this (valid) ID, which is not entered
    // twice; false for a null or empty category or name, or a null create function.
    [[nodiscard]] virtual bool registerComponent(
        const char* category, const char* name, std::int32_t cardinality, CreateFunction create, const FUID* classId)
        = 0;
    // The number of classes in the category; 0 for an unknown or null category.
    [[nodiscard]] virtual std::int32_t countComponents(const char* category) = 0;
    // The class ID of the index-th class of the category in name order; false when there is none.
    [[nodiscard]] virtual bool getClassId(const char* category, std::int32_t index, FUID& classId) const = 0;
    // A new instance of the index-th class of the category; empty when there is none or it makes
    // no instance.
    [[nodiscard]] virtual IPtr<FUnknown> createInstance(
        FUnknown* context, const char* category, std::int32_t index) const = 0;
    // A new instance of the first class, in any category, with the ID; empty when none has it or
    // it makes no instance.
    [[nodiscard]] virtual IPtr<FUnknown> createInstanceByClassID(FUnknown* context, const FUID& classId) const = 0;
    // A new instance of the first class with the ID as a plain interface, or, when wrapped, held by
    // a CmDelegatingUnknown; empty when none has it or it makes no instance.
    [[nodiscard]] virtual IPtr<FUnknown> createUnknownByClassID(const FUID& classId, bool wrapped) const = 0;
    // The context loaded components are initialized with (the plug-in context), borrowed.
    [[nodiscard]] virtual FUnknown* getPluginContext() const = 0;

protected:
    ~IComponentSource() = default;
};

// The installed source, borrowed; null when none is installed.
[[nodiscard]] IComponentSource* componentSource();
// Installs the source (null uninstalls); the source must stay alive until it is uninstalled.
void installComponentSource(IComponentSource* source);
// Uninstalls the source when it is the one installed (a registry going away calls it).
void uninstallComponentSource(const IComponentSource* source);
