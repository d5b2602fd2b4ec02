#pragma once

#include "core/base/IHostClasses.h"
#include "host/FreeValue.h"
#include "host/HeadlessUserInterface.h"
#include "host/HostArranger.h"
#include "host/HostCommandManager.h"
#include "host/HostProjects.h"
#include "host/HostTransport.h"
#include "host/HostUpdateHandler.h"
#include "host/RefCounted.h"
#include "host/SettingsFile.h"
#include "plugin/hostapi/IApplicationInfo.h"
#include "plugin/hostapi/IHostInformation.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

class HostDeviceTree;

// The context the host hands to the device's initialize: its class maker (IHostClasses) and both
// information interfaces, with the host's one update handler and settings store behind it (see
// HostOperations.h for what each answers).
//
// Threads: the main thread; the update handler and the settings store from any thread.
class HostContext final : public IHostClasses, public IApplicationInfo, public IHostInformation {
public:
    HostContext(SettingsFile* settings, HeadlessUserInterface::BundleFolderOf bundleFolderOf);

    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override;
    std::uint32_t addRef() override { return m_refs.addRef(); }
    std::uint32_t release() override;

    [[nodiscard]] ResultCode createInstance(const TUID& classId, FUnknown** object) override;

    [[nodiscard]] const char16_t* getApplicationName() override;
    [[nodiscard]] const char16_t* getApplicationVersion() override;
    [[nodiscard]] const char* getName() override;

    // Why the last user-interface provider made here could not load its skin; empty when it could.
    [[nodiscard]] std::string getSkinError() const;
    [[nodiscard]] HostUpdateHandler& getUpdateHandler() { return *m_updateHandler.get(); }
    // Whether createInstance makes the host's meter scale (HostMeterScale); off at first.
    void offerMeterScale(bool offer) { m_offerMeterScale = offer; }
    // The host's open projects (made with the context, project P1 active).
    [[nodiscard]] HostProjectInformation& getProjects() { return *m_projects.get(); }
    // Whether createInstance makes the project converter, and which projects it serves: none
    // offered at first; "all" serves every project, "none" refuses every one.
    enum class ConverterOffer { NotOffered, RefusesAll, ServesAll };
    void offerConverter(ConverterOffer offer) { m_converterOffer = offer; }
    // The free values made here for the device's clients.
    [[nodiscard]] HostValues& getValues() { return *m_values; }
    // The host's devices, made with the stand-in's sample tree on first use.
    [[nodiscard]] const std::shared_ptr<HostDeviceTree>& getDevices();
    // The host's one transport.
    [[nodiscard]] HostTransport& getTransport() { return *m_transport.get(); }
    // The host's one arranger (made on first need, from any thread) and one command list, handed
    // out by createInstance.
    [[nodiscard]] HostArranger& getArranger();
    [[nodiscard]] HostCommandManager& getCommandManager() { return *m_commandManager.get(); }

private:
    ~HostContext();

    RefCounted m_refs;
    HostRef<SettingsFile> m_settings;
    HostRef<HostUpdateHandler> m_updateHandler;
    HeadlessUserInterface::BundleFolderOf m_bundleFolderOf;
    HostRef<HeadlessUserInterface> m_lastUserInterface;
    bool m_offerMeterScale = false;
    HostRef<HostProjectInformation> m_projects;
    std::atomic<ConverterOffer> m_converterOffer { ConverterOffer::NotOffered };
    std::shared_ptr<HostValues> m_values = std::make_shared<HostValues>();
    std::once_flag m_devicesMade;
    std::shared_ptr<HostDeviceTree> m_devices;
    HostRef<HostTransport> m_transport;
    std::mutex m_arrangerLock;
    HostRef<HostArranger> m_arranger;
    HostRef<HostCommandManager> m_commandManager = HostRef<HostCommandManager>::adopt(new HostCommandManager);
};
