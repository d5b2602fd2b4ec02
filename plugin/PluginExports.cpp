// The three functions the host finds in the plug-in's binary, and the create function of the one
// class its factory offers. Nothing else is exported (see the module's export list), and no
// exception leaves them.
#include "core/base/OneTimeProcedure.h"
#include "core/detail/ModuleFile.h"
#include "platform/BundleLayout.h"
#include "platform/CaughtFailures.h"
#include "plugin/CPluginFactory.h"
#include "plugin/DUVEVI.h"
#include "plugin/PluginClass.h"
#include "plugin/Updater.h"
#include "plugin/detail/ModuleState.h"
#include "services/ServicesLibrary.h"

#include <cstring>
#include <new>

#define PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))

using namespace RemoteVUX;
using namespace RemoteVUX::detail;

namespace {

void rememberBundle(ModuleState& state, void* bundle)
{
    void* retained = retainLoaderHandle(bundle);
    ++state.bundleRefCount;
    if (retained)
        state.retainedBundles.push_back(retained);
    if (state.moduleBundle)
        return;
    state.moduleBundle = bundle;
    // The bundle's folder, from the file of this very code; a path too long for the buffer is
    // left empty rather than cut (a cut path would name another folder).
    const std::string folder = Platform::bundleFolderOfExecutable(Core::detail::ModuleFile::path());
    if (folder.size() < ModuleState::kBundlePathSize)
        std::memcpy(state.moduleBundlePath, folder.c_str(), folder.size() + 1);
}

// The device of the one class: runs the module's init procedures on the first creation of a life,
// starts the main-thread pass timer and makes the device. Null when a device lives already (one
// per process) or an init procedure failed.
FUnknown* makeDeviceObject()
{
    ModuleState* state = moduleState();
    if (!state || state->device)
        return nullptr;
    Services::registerLibrary();
    if (!runInitProcedures(kInitPriorityLimit)) {
        static_cast<void>(runTermProcedures()); // always true; the next creation starts a new life
        return nullptr;
    }
    delete state->updater;
    state->updater = new Updater;
    auto* device = new DUVEVI;
    return static_cast<IPluginBase*>(device);
}

FUnknown* createDeviceObject(void*)
{
    try {
        return makeDeviceObject();
    } catch (...) {
        Platform::reportCaughtFailure("device creation"); // the factory answers that nothing was made
        return nullptr;
    }
}

CPluginFactory* makeFactory(ModuleState& state)
{
    auto* factory = new CPluginFactory(pluginFactoryInfo());
    state.factory = factory;
    const PluginClassInfo info = deviceClassInfo();
    // Without room for the class the factory is still handed out, offering none.
    static_cast<void>(factory->registerClass(&info, &createDeviceObject, nullptr));
    return factory;
}

} // namespace

PLUGIN_EXPORT bool bundleEntry(void* bundle)
{
    try {
        ModuleState* state = moduleState();
        if (bundle && state)
            rememberBundle(*state, bundle);
    } catch (...) {
        Platform::reportCaughtFailure("bundleEntry");
    }
    return true;
}

PLUGIN_EXPORT bool bundleExit()
{
    try {
        ModuleState* state = moduleState();
        if (state && state->bundleRefCount > 0 && --state->bundleRefCount == 0) {
            for (void* retained : state->retainedBundles)
                releaseLoaderHandle(retained);
            state->retainedBundles.clear();
        }
    } catch (...) {
        Platform::reportCaughtFailure("bundleExit");
    }
    return true;
}

PLUGIN_EXPORT IPluginFactory* GetPluginFactory()
{
    try {
        ModuleState* state = moduleState();
        if (!state)
            return nullptr;
        if (state->factory) {
            state->factory->addRef();
            return state->factory;
        }
        return makeFactory(*state);
    } catch (...) {
        Platform::reportCaughtFailure("GetPluginFactory");
        return nullptr;
    }
}
