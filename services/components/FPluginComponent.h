#pragma once

#include "services/components/FComponentDescription.h"
#include "services/components/PluginClassInfo.h"

#include <mutex>
#include <string>
#include <vector>

class FModule;

// A class of a component module, entered in the component registry from the module's factory or
// from the module cache. Instances are made through the module's factory, which is loaded on
// demand; each instance handed out keeps one use of the module, so that the module stays loaded
// while it lives: a wrapped instance through its CmDelegatingUnknown, a plain one until it is given
// back (FComponentRegistry::releaseComponent).
//
// Threads: as FComponentDescription; the list of plain instances is locked.
class FPluginComponent : public FComponentDescription {
    DECLARE_CMOBJECT_CLASS(FPluginComponent, FComponentDescription, "FPluginComponent")

    // Module borrowed (the registry's module list owns it; may be null); path text null or empty
    // for none. A record's texts end at their terminator or their field's end. Cardinality 1 stays
    // 1, any other becomes kManyInstances. Without a vendor of its own the class takes the module
    // factory's; with a vendor then, web address and e-mail come from the factory too.
    FPluginComponent(FModule* module, const PluginClassInfoUnicode& info, const char16_t* path);

    [[nodiscard]] FModule* getModule() const { return m_module; }

    [[nodiscard]] const char16_t* getVendor() const override { return m_vendor.c_str(); }
    [[nodiscard]] const char16_t* getUrl() const override { return m_url.c_str(); }
    [[nodiscard]] const char16_t* getEmail() const override { return m_email.c_str(); }
    // The path given at construction, else the module's bundle; empty without either.
    [[nodiscard]] IPtr<FNPath> getModulePath() const override;

    // A new instance held by a CmDelegatingUnknown that keeps the module in use, or what the first
    // applying wrapper (FPluginWrapper) puts in its place. Null when the module gives none, or when
    // an applying wrapper answered null and no later one answered an object. An instance handed out
    // sets the available flag.
    [[nodiscard]] IPtr<FUnknown> createInstance(FUnknown* context) override;
    // Wrapped: a CmDelegatingUnknown that keeps the module in use (no wrappers, flag untouched).
    // Plain: the instance, whose module use lasts until it is given back.
    [[nodiscard]] IPtr<FUnknown> createUnknown(bool wrapped) override;
    // When the object (its FUnknown view) is a plain instance of this class: forgets it and
    // answers true; the caller then releases it and the module use.
    [[nodiscard]] bool forgetPlainInstance(FUnknown* unknown);

    [[nodiscard]] IPtr<CmObject> clone() const override;

private:
    FPluginComponent(const FPluginComponent& other);
    // The factory's new plain instance with its creation reference, holding no module use; empty
    // when there is none.
    [[nodiscard]] IPtr<FUnknown> createFromFactory();

    FModule* m_module;
    IPtr<FNPath> m_ownPath;
    std::u16string m_vendor;
    std::u16string m_url;
    std::u16string m_email;
    mutable std::mutex m_plainLock;
    std::vector<FUnknown*> m_plainInstances;
};
