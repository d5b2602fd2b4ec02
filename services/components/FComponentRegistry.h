#pragma once

#include "services/components/FComponentDescription.h"

#include "core/base/FObject.h"
#include "objects/IComponentSource.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// The process's registry of component classes: pluggable implementations (compression engines,
// file systems, find services) entered by category and found by category and index or by class
// ID. Components enter it from their init procedures. Descriptions stay for the registry's life:
// the pointers it hands out are borrowed and stay valid until the module unloads.
//
// The layers below reach it as their component source (objects/IComponentSource.h): the services
// layer's load entry installs it; it uninstalls itself when it goes at unload.
//
// Threads: every operation may be called from any thread; create functions run without the
// registry's lock held.
class FComponentRegistry : public FObject, public IComponentSource {
    DECLARE_FOBJECT_CLASS(FComponentRegistry, FObject, "FComponentRegistry")

    // The registry, borrowed; made on the first request that asks for it, null after unload.
    [[nodiscard]] static FComponentRegistry* instance(bool create);

    FComponentRegistry() = default;
    ~FComponentRegistry() override;

    // Enters a component class in the category. Idempotent: true when entered, or when the
    // category already holds a class of this ID (nothing is entered twice). False for a null or
    // empty category or name, a null create function or an invalid class ID.
    [[nodiscard]] bool registerComponent(const char* category, const char* name, std::int32_t cardinality,
        CreateFunction create, const FUID& classId) override;

    // The number of classes in the category; 0 for an unknown or null category.
    [[nodiscard]] std::int32_t countComponents(const char* category) const override;
    // The index-th class of the category in registration order, borrowed; null for an unknown
    // category or an index out of range.
    [[nodiscard]] const FComponentDescription* getDescription(const char* category, std::int32_t index) const;
    [[nodiscard]] bool getClassId(const char* category, std::int32_t index, FUID& classId) const override;

    // getDescription, then a new instance for the context (borrowed, may be null); empty when
    // there is no such class or it makes no instance.
    [[nodiscard]] IPtr<FUnknown> createInstance(
        FUnknown* context, const char* category, std::int32_t index) const override;
    // A new instance of the first class, in any category, whose ID equals the given one; empty
    // when none has it or it makes no instance.
    [[nodiscard]] IPtr<FUnknown> createInstanceByClassID(FUnknown* context, const FUID& classId) const override;

private:
    using Category = std::vector<std::unique_ptr<FComponentDescription>>;

    [[nodiscard]] const Category* findCategory(const char* category) const;

    mutable std::mutex m_mutex;
    std::map<std::string, Category, std::less<>> m_categories;
    static inline std::atomic<FComponentRegistry*> s_instance = nullptr;
};

// FComponentRegistry::instance(true): the one registry, borrowed; null after unload.
[[nodiscard]] FComponentRegistry* globalComponentRegistry();
