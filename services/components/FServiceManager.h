#pragma once

#include "services/components/IServiceManagerListener.h"

#include "core/base/FUID.h"
#include "core/base/IPtr.h"
#include "objects/CmObject.h"
#include "objects/IPluginBase.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

class FComponentDescription;

// Starts and stops the services of chosen component categories: long-running components made from
// the registry's descriptions (globalComponentRegistry) and started through IPluginBase with the
// context of their category. Running services are remembered by class ID in order of start and
// stopped in reverse order. A start that fails in startServices clears the class's available flag,
// so later runs leave the class out until the flag is set again (by a successful creation);
// saveAvailability makes the flags last.
//
// Threads: the main thread; no lock.
class FServiceManager : public CmObject {
    DECLARE_CMOBJECT_CLASS(FServiceManager, CmObject, "FServiceManager")

    // The default category; its context is the plug-in context.
    static constexpr const char* kDefaultCategory = "Service";

    // A category served, with the context its services are initialized with (not referenced).
    struct Category {
        std::string name;
        FUnknown* context;
    };

    // One running service: its IPluginBase view (null once stopped), the instance and its class ID.
    // Destroying a record terminates the service when it is still started.
    class Service : public FObject {
        DECLARE_FOBJECT_CLASS(Service, FObject, "FServiceManager::Service")

        Service(IPtr<IPluginBase> pluginBase, IPtr<FUnknown> instance, const FUID& classId);
        ~Service() override;

        // True without a plug-in base; otherwise terminate: false, nothing changed, when it fails,
        // else the plug-in base is let go and true.
        [[nodiscard]] bool stop();

        [[nodiscard]] IPluginBase* getPluginBase() const { return m_pluginBase; }
        [[nodiscard]] FUnknown* getInstance() const { return m_instance; }
        [[nodiscard]] const FUID& getClassID() const { return m_classId; }

    private:
        IPtr<IPluginBase> m_pluginBase;
        IPtr<FUnknown> m_instance;
        FUID m_classId;
    };

    // Makes the process's manager unless it exists (then nothing changes); it is released when the
    // module unloads. Answers the manager, borrowed; null after unload.
    static FServiceManager* createGlobal(bool addDefaultCategory);

    // With addDefaultCategory, serves "Service" with the plug-in context.
    explicit FServiceManager(bool addDefaultCategory);
    // Forgets the listeners, then terminates the running services, the last started first.
    ~FServiceManager() override;

    // The listener is borrowed; removeListener removes its first occurrence.
    void addListener(ComponentRegistry::IServiceManagerListener* listener);
    void removeListener(ComponentRegistry::IServiceManagerListener* listener);

    // Serves the category with the context. A category served already (same name, case-sensitive)
    // takes a non-null context and keeps its own for null; a new one without context gets the
    // plug-in context.
    void addCategory(const char* name, FUnknown* context);
    [[nodiscard]] const std::vector<Category>& getCategories() const { return m_categories; }

    // Starts every available class of each category in order; a failed start clears the class's
    // available flag. Running services are not looked at. Answers how many started.
    std::int32_t startServices();
    // Stops every running service, the last started first, each terminated as its record goes.
    // True.
    bool stopServices();
    // Starts the first class with the ID (any category of the registry) with the context of each
    // served category of its name in turn, until one start succeeds. False when a service of the
    // class runs already, there is no such class, or no start succeeded (the flag is left alone).
    [[nodiscard]] bool startService(const FUID& classId);
    // Stops the first running service of the class and lets it go; false when none runs or its
    // terminate failed (it then stays running).
    [[nodiscard]] bool stopService(const FUID& classId);
    // The running service's IPluginBase view, borrowed; null when none of the class runs.
    [[nodiscard]] IPluginBase* getService(const FUID& classId) const;
    [[nodiscard]] std::int32_t countServices() const { return static_cast<std::int32_t>(m_services.size()); }
    // FComponentRegistry::saveAvailability for each served category.
    void saveAvailability() const;

    // The same categories, running services (each with a reference of the copy's) and listeners.
    [[nodiscard]] IPtr<CmObject> clone() const override;

private:
    FServiceManager(const FServiceManager& other);

    // Starts one service of the description with the context; true when it runs.
    [[nodiscard]] bool start(FComponentDescription& description, FUnknown* context);
    [[nodiscard]] Service* findService(const FUID& classId) const;

    std::vector<Category> m_categories;
    std::vector<IPtr<Service>> m_services;
    std::vector<ComponentRegistry::IServiceManagerListener*> m_listeners;
    static inline std::atomic<FServiceManager*> s_instance = nullptr;
    friend FServiceManager* globalServiceManager();
};

// The manager createGlobal made, borrowed; null before and after unload.
[[nodiscard]] FServiceManager* globalServiceManager();
