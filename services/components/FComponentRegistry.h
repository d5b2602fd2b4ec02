#pragma once

#include "services/components/FCompiledInComponentDescription.h"
#include "services/components/FComponentDescription.h"
#include "services/components/FPluginWrapper.h"
#include "services/components/IComponentFactory.h"
#include "services/components/IComponentRegistryListener.h"
#include "services/components/IPluginFactory.h"
#include "services/components/IPluginInitHook.h"
#include "services/modules/FModuleManager.h"

#include "core/base/FObject.h"
#include "core/threads/FLock.h"
#include "objects/CmObject.h"
#include "objects/IComponentSource.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

class FModule;
class FPluginComponent;

// The process's registry of component classes by category, name and class ID: classes built into
// the plug-in (a create function or a compiled-in interface) and, through the module side, the
// classes of component modules. Callers count a category, walk it by index, find a class and
// create instances.
//
// Each category keeps its descriptions sorted by name (case-sensitive; equal names in the order
// they came). Availability flags live in the global preference pool: group
// "Components\Category <category>\Available", one integer per class ID in 32 upper-case
// hexadecimal digits, absent meaning available.
//
// The process's registry (globalComponentRegistry) is not reference counted: adding and releasing
// references do nothing and answer 1 (copies made by clone are counted). It is installed as the
// lower layers' component source at load and uninstalls itself when it goes. Other modules reach
// it through the class registry by the IComponentFactory ID.
//
// Threads: every operation may be called from any thread (the first use may come from a worker).
// One recursive lock guards the lists; create functions run without it held, since they may use
// the registry. Listeners are told with the lock held (see ComponentRegistry::IListener).
// Descriptions handed out are held with a reference of the caller's (IPtr); texts handed out
// borrowed stay valid while their class stays registered.
class FComponentRegistry : public FModuleManager, public IComponentFactory, public IComponentSource {
    DECLARE_CMOBJECT_CLASS(FComponentRegistry, FModuleManager, "FComponentRegistry")

    using CreateFunction = FComponentDescription::CreateFunction;
    using CompiledInCreateFunction = FCompiledInComponentDescription::CompiledInCreateFunction;
    using DescriptionList = std::vector<IPtr<FComponentDescription>>;

    // The category name that makes createComponent read the name as a class ID.
    static constexpr const char* kClassIdCategory = "UID";
    static constexpr const char* kComponentsFolderName = "Components";
    static constexpr const char* kAvailabilityKeyFormat = "Components\\Category %s\\Available";

    // The registry, borrowed: made on the first request that asks for it; null after unload.
    [[nodiscard]] static FComponentRegistry* instance(bool create);

    // The module manager of the "Components" folder.
    FComponentRegistry()
        : FModuleManager(kComponentsFolderName)
    { }
    // Releases every description without telling listeners; uninstalls itself as the source.
    ~FComponentRegistry() override;

    // --- Registration
    // A new description of the values, added; a class whose (valid) ID the category holds already
    // is not added again, so that a second run of the init procedures enters nothing twice. False,
    // nothing added, for a null or empty category or name, or a null create function.
    [[nodiscard]] bool registerComponent(const char* category, const char* name, std::int32_t cardinality,
        CreateFunction create, const FUID* classId) override;
    // The same for a compiled-in interface (FCompiledInComponentDescription).
    [[nodiscard]] bool registerCompiledInComponent(std::int32_t cardinality, const char* name, const char* category,
        const FUID& classId, CompiledInCreateFunction create, void* userData);
    // Adds the description and adopts the caller's reference (makeObject<...>().take()): reads its
    // available flag from the global pool, tells the listeners, enters it in name order and defers
    // a change notice (1). No test for duplicates. Null is ignored.
    void addDescription(FComponentDescription* description);
    // Removes the first class with the ID (categories in name order) after telling the listeners;
    // an emptied category stays. Nothing happens when none has it.
    void unregisterComponent(const FUID& classId);
    // The listener is borrowed; removeListener removes its first occurrence.
    void addListener(ComponentRegistry::IListener* listener);
    void removeListener(ComponentRegistry::IListener* listener);

    // --- Lookup (null categories behave as empty ones)
    [[nodiscard]] std::int32_t countComponents(const char* category) override;
    // The index-th description of the category; empty when the index is not below the count.
    [[nodiscard]] IPtr<FComponentDescription> getDescription(const char* category, std::int32_t index) const;
    [[nodiscard]] const char* getComponentName(const char* category, std::int32_t index) const override;
    // The name of the first class with the ID in any category; null when none has it.
    [[nodiscard]] const char* getNameByClassID(const FUID& classId) const;
    // The cardinality of the index-th class; 1 when there is none.
    [[nodiscard]] std::int32_t getCardinality(const char* category, std::int32_t index) const;
    [[nodiscard]] bool getClassId(const char* category, std::int32_t index, FUID& classId) const override;
    // The first class of the category whose name equals the name, case ignored.
    [[nodiscard]] IPtr<FComponentDescription> findDescription(const char* category, const char* name) const;
    // The first class with the ID in the category, or, without a category, in every category in
    // name order.
    [[nodiscard]] IPtr<FComponentDescription> findDescriptionByClassID(
        const FUID& classId, const char* category = nullptr) const;
    // The first class of the category whose registration number is the given one.
    [[nodiscard]] IPtr<FComponentDescription> findDescriptionByNumber(
        const char* category, std::uint32_t registrationNumber) const;
    // The class named after the object's own class, else the first named after one of its base
    // classes; empty when none (or for a null object).
    [[nodiscard]] IPtr<FComponentDescription> findDescriptionForObject(FObject* object, const char* category) const;
    // The available flag of the first class with the ID; false when none has it.
    [[nodiscard]] bool isAvailable(const FUID& classId) const;
    // Appends the category's descriptions in order and answers the list's new size.
    std::int32_t collectComponents(const char* category, DescriptionList& list) const;

    // --- Creation: new instances, adopted; empty when no class matches or it makes none.
    [[nodiscard]] IPtr<FUnknown> createInstance(
        FUnknown* context, const char* category, std::int32_t index) const override;
    [[nodiscard]] IPtr<FUnknown> createInstanceByName(FUnknown* context, const char* category, const char* name) const;
    [[nodiscard]] IPtr<FUnknown> createInstanceByClassID(FUnknown* context, const FUID& classId) const override;
    // The object is both the key (findDescriptionForObject) and the context.
    [[nodiscard]] IPtr<FUnknown> createInstanceForObject(FObject* object, const char* category) const;
    [[nodiscard]] IPtr<FUnknown> createUnknownByClassID(const FUID& classId, bool wrapped) const override;
    // As the forms above, keeping the instance only when it is of the class (base classes asked).
    [[nodiscard]] IPtr<FUnknown> createInstanceOfType(
        const char* className, FUnknown* context, const char* category, std::int32_t index) const;
    [[nodiscard]] IPtr<FUnknown> createInstanceOfTypeByName(
        const char* className, FUnknown* context, const char* category, const char* name) const;
    [[nodiscard]] IPtr<FUnknown> createInstanceOfTypeByClassID(
        const char* className, FUnknown* context, const FUID& classId) const;
    [[nodiscard]] FUnknown* createComponent(const char* category, const char* name) override;
    std::int32_t releaseComponent(FUnknown* instance) override;
    [[nodiscard]] std::int32_t registerFactory(IPluginFactory* factory, FUnknown* locationProvider) override;

    // --- Availability: stores the category's flags (0 or 1) in the global preference pool.
    void saveAvailability(const char* category) const;

    // StandardPluginContext::getContext.
    [[nodiscard]] FUnknown* getPluginContext() const override;

    // --- FUnknown: IComponentFactory gives that view; everything else FObject's answer.
    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override;
    std::uint32_t addRef() override;
    std::uint32_t release() override;

    // --- Component modules (FComponentRegistryModules.cpp)
    // A component module (FModule) for the bundle.
    [[nodiscard]] IPtr<FModuleBase> createModule(const FNPath& path) override;
    // Registers the module's classes from its cache group without loading it (a factory without
    // UTF-16 records is loaded to test its categories). False, nothing registered, when the group
    // is incomplete, names an uncached class or says the classes may not be cached.
    [[nodiscard]] bool readModuleCache(FDefaults& group, FModuleBase& module) override;
    // Loads the module and registers the classes its factory offers that are new, writing the cache
    // group; the module is let go again. False when it brought no new class: the module is then not
    // loaded again in this process.
    [[nodiscard]] bool loadModuleClasses(FDefaults& group, FModuleBase& module) override;
    // Releases every description, then what the module manager holds.
    void clear() override;
    // A factory without UTF-16 records is taken only when every class's category is accepted.
    [[nodiscard]] bool acceptsFactory(IPluginFactory& factory) const;
    void addAcceptedCategory(const char* category);
    // Classes of this name are never taken from the cache (their module is loaded).
    void addUncachedClassName(const char16_t* name);
    // Sets the never-unload mark of the module of the first class with the ID; false when it is
    // no module's class.
    bool setNonDiscardable(const FUID& classId, bool nonDiscardable);
    // Wrappers (FPluginWrapper), for the process: by category or by interface.
    void addPluginWrapper(const char* category, FPluginWrapper::WrapFunction wrap);
    void addPluginWrapperForInterface(const FUID& interfaceId, FPluginWrapper::WrapFunction wrap);
    // What the first interface wrapper the instance answers puts in its place; empty without one.
    [[nodiscard]] IPtr<FUnknown> wrapInstance(FUnknown* instance);
    // Hooks for the process, told of every module class entered; borrowed.
    void addPluginInitHook(ComponentRegistry::IPluginInitHook* hook);
    void removePluginInitHook(ComponentRegistry::IPluginInitHook* hook);

    // A counted registry holding the same descriptions (each with its own reference) and listeners.
    [[nodiscard]] IPtr<CmObject> clone() const override;

protected:
    using CategoryMap = std::map<std::string, DescriptionList, std::less<>>;

    FComponentRegistry(const FComponentRegistry& other);

    // The lock that guards the lists; the categories may be read only while it is held.
    [[nodiscard]] FLock& lock() const { return m_lock; }
    [[nodiscard]] const CategoryMap& categories() const { return m_categories; }
    // Releases every description, telling no listener (the module side's clear starts with it).
    void releaseDescriptions();
    // Calls tell(listener) for every listener in order of addition, with the lock held.
    template <typename Tell> void tellListeners(Tell&& tell) const
    {
        std::lock_guard locked(m_lock);
        // By index: a listener may add or remove listeners while it is told.
        for (std::size_t index = 0; index < m_listeners.size(); ++index)
            tell(*m_listeners[index]);
    }

private:
    template <typename Match>
    [[nodiscard]] IPtr<FComponentDescription> findFirst(const char* category, Match&& match) const;
    template <typename Match> [[nodiscard]] IPtr<FComponentDescription> findFirstAnywhere(Match&& match) const;
    // Adds the description, unless its (valid) class ID is in its category already.
    void addUnlessPresent(IPtr<FComponentDescription> description);
    // The common step of adding, with the lock held: flag, listeners, place in the list.
    void enter(const IPtr<FComponentDescription>& added);
    [[nodiscard]] static IPtr<FUnknown> keepIfOfType(IPtr<FUnknown> instance, const char* className);

    [[nodiscard]] bool isUncachedClassName(const char16_t* name) const;
    [[nodiscard]] bool addFactoryClasses(FModule& module, IPluginFactory& factory, FDefaults& group);
    FPluginComponent* addModuleClass(
        FModule& module, const PluginClassInfoUnicode& record, const char16_t* path, const char16_t* subFolder);
    // The module's folder below the folder being scanned; empty outside a scan or outside it.
    [[nodiscard]] std::u16string relativeModuleFolder(const FPath& modulePath) const;

    mutable FLock m_lock;
    CategoryMap m_categories;
    std::vector<ComponentRegistry::IListener*> m_listeners;
    std::vector<std::string> m_acceptedCategories;
    std::vector<String> m_uncachedClassNames;
    bool m_counted = false;
    static inline std::atomic<FComponentRegistry*> s_instance = nullptr;
};

// FComponentRegistry::instance(true): the one registry, borrowed; null after unload.
[[nodiscard]] FComponentRegistry* globalComponentRegistry();
