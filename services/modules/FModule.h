#pragma once

#include "services/components/IPluginFactory3.h"
#include "services/components/PluginFactoryInfo.h"
#include "services/modules/FModuleBase.h"

// A component module: a module whose binary exports "GetPluginFactory" (IPluginFactory* (), the
// reference handed to the caller). Loading fetches the factory and hands it the plug-in context;
// unloading releases it. The factory record is what the module manager learned of the factory,
// from the factory itself or from the module cache.
//
// Threads: as FModuleBase; the factory pointer is guarded by the module's lock.
class FModule : public FModuleBase {
    DECLARE_CMOBJECT_CLASS(FModule, FModuleBase, "FModule")

    static constexpr const char* kFactoryFunctionName = "GetPluginFactory";
    using FactoryFunction = IPluginFactory* (*)();

    explicit FModule(const FNPath* path = nullptr);
    // Unloads first.
    ~FModule() override;

    // The factory, borrowed; with load, the module is loaded first when it has none. Null when
    // there is none. The caller keeps a use of the module while it uses the factory.
    [[nodiscard]] IPluginFactory* getFactory(bool load);
    // Copies the record; a record whose flags say never-unload marks the module so.
    void setFactoryInfo(const PluginFactoryInfo& info);
    [[nodiscard]] const PluginFactoryInfo& getFactoryInfo() const { return m_factoryInfo; }

    // Fetches the factory and gives it the plug-in context; false without one.
    [[nodiscard]] bool onLoad() override;
    // Releases the factory.
    void onUnload() override;

    [[nodiscard]] IPtr<CmObject> clone() const override;

private:
    PluginFactoryInfo m_factoryInfo {};
    IPtr<IPluginFactory> m_factory;
};
