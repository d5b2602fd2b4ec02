#pragma once

#include "core/base/FUID.h"
#include "core/base/IPtr.h"
#include "objects/CmObject.h"

#include <string>
#include <vector>

class CmDelegatingUnknown;
class FComponentDescription;

// Puts an object of its own in place of a newly created component instance: chosen by the
// instance's category (category wrappers) or by an interface the instance answers (interface
// wrappers). The process keeps one list of wrappers, in order of addition, from load to unload.
//
// Threads: the list may be added to and read from any thread.
class FPluginWrapper : public CmObject {
    DECLARE_CMOBJECT_CLASS(FPluginWrapper, CmObject, "FPluginWrapper")

    // Gets the wrapper object holding the new instance (borrowed; a result that keeps it adds its
    // own reference), the instance's description (null outside component creation) and the
    // creation's context. Answers the object to hand out instead, with one reference for the
    // caller, or null.
    using WrapFunction
        = FUnknown* (*)(CmDelegatingUnknown* wrapper, FComponentDescription* description, FUnknown* context);

    // A category wrapper has a category and an all-zero interface ID; an interface wrapper an
    // empty category and the interface's ID.
    FPluginWrapper(const char* category, const FUID& interfaceId, WrapFunction wrap);

    [[nodiscard]] const std::string& getCategory() const { return m_category; }
    [[nodiscard]] const FUID& getInterfaceId() const { return m_interfaceId; }
    [[nodiscard]] WrapFunction getWrapFunction() const { return m_wrap; }

    // A category wrapper applies to the category (case-sensitive); an interface wrapper to an
    // instance that answers its interface.
    [[nodiscard]] bool appliesToCategory(const char* category) const;
    [[nodiscard]] bool appliesToInstance(FUnknown* instance) const;

    [[nodiscard]] IPtr<CmObject> clone() const override;

    // The process's list.
    static void add(IPtr<FPluginWrapper> wrapper);
    // The wrappers in order of addition, each with a reference of the caller's.
    [[nodiscard]] static std::vector<IPtr<FPluginWrapper>> list();

private:
    std::string m_category;
    FUID m_interfaceId;
    WrapFunction m_wrap;
};
