#pragma once

#include "core/base/FObject.h"
#include "core/base/IHostClasses.h"
#include "core/threads/ITimerCallback.h"
#include "core/threads/Timer.h"
#include "net/discovery/DnsSdBackend.h"
#include "net/discovery/INetworkFindServiceManager.h"
#include "objects/IPluginBase.h"

#include <list>
#include <memory>
#include <string>
#include <vector>

class INetworkServiceDescription;
class INetworkServiceListener;

// The find-service manager of DNS Service Discovery: the component "Bonjour Find Service" of
// category "Network Find Service". It publishes service descriptions, browses for types and
// resolves what it finds to host, port and text records, through the process's DNS-SD back end
// (DnsSdBackend::current at construction).
//
// Everything runs on the main thread. registerService waits for the daemon twice (its answer, then
// the resolve of the own service), each wait at most kReplyWaitMs; after initialize a 400 ms
// main-run-loop timer polls the operations' descriptors without waiting and delivers what came:
// listeners hear serviceFound and serviceLost from inside that timer. A listener may stop browsing
// or (un)register from its callback. Without a daemon, registration answers 1 at once and browsing
// finds nothing; nothing hangs.
//
// Found services are made through the IHostClasses that initialize takes from its context; until
// then (or without it) nothing is reported.
class PBonjourManager : public FObject, public INetworkFindServiceManager, public IPluginBase, public ITimerCallback {
    DECLARE_FOBJECT_CLASS(PBonjourManager, FObject, "PBonjourManager")
    DECLARE_FOBJECT_REFCOUNT(FObject)

    static constexpr FUID kClassId { 0x29ED88B1, 0x73E44FC0, 0xAB5A0D6C, 0xEDBDFB2A };
    static constexpr const char* kComponentName = "Bonjour Find Service";
    static constexpr std::int32_t kCardinality = 2147483647;
    static constexpr std::uint32_t kPollPeriodMs = 400;
    // The longest wait for one answer of the daemon inside a call.
    static constexpr std::int32_t kReplyWaitMs = 5000;

    PBonjourManager();
    ~PBonjourManager() override;

    // The component registry's compiled-in create function: a new manager as its IPluginBase face.
    [[nodiscard]] static FUnknown* create(void* userData, FUnknown* context);
    // Enters the component in the registry (the init procedure "PBonjourManager").
    [[nodiscard]] static bool registerComponent();

    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override;

    // --- INetworkFindServiceManager.
    std::int32_t registerService(INetworkServiceDescription* description) override;
    std::int32_t unregisterService(INetworkServiceDescription* description) override;
    std::int32_t browse(INetworkServiceListener* listener, const char* type, const char* protocol) override;
    std::int32_t stopBrowse(INetworkServiceListener* listener, const char* type, const char* protocol) override;

    // --- IPluginBase: kInvalidArgument for a null context, kResultFalse when it offers no
    // IHostClasses; else the timer starts.
    [[nodiscard]] ResultCode initialize(FUnknown* context) override;
    ResultCode terminate() override;

    // --- ITimerCallback: the poll.
    void onTimer(Timer* timer) override;

private:
    struct Registration;
    struct Browse;
    struct PendingResolve;

    [[nodiscard]] std::int32_t process(Net::DnsSdOperation& operation, std::int32_t timeoutMs);
    // Processes the operation's replies until the flag is set, at most kReplyWaitMs; false when
    // the time ran out or the connection failed.
    [[nodiscard]] bool awaitReply(Net::DnsSdOperation& operation, const bool& answered);
    void dropFinishedResolves();
    void onRegistered(Registration& registration, std::int32_t error, const char* name, const char* registrationType,
        const char* domain);
    void onBrowsed(std::uint32_t flags, std::uint32_t interfaceIndex, std::int32_t error, const char* name,
        const char* registrationType, const char* domain);
    void onFoundResolved(PendingResolve& pending, std::int32_t error, const char* hostTarget,
        std::uint16_t portNetworkOrder, std::span<const std::uint8_t> textRecord);
    [[nodiscard]] IPtr<INetworkServiceDescription> makeDescription(
        const char* name, const std::string& registrationType, const char* domain);
    // Calls the listener of every browse of the description's type, protocol and domain.
    void deliver(INetworkServiceDescription& description, bool found);
    void withdrawFailedRegistrations();
    // Ends an operation now, or once the reply being handled has returned.
    void retire(std::unique_ptr<Net::DnsSdOperation> operation);
    [[nodiscard]] bool isRetired(const Net::DnsSdOperation* operation) const;

    Net::DnsSdBackend& m_backend;
    std::list<Registration> m_services;
    std::list<Browse> m_browsers;
    std::list<PendingResolve> m_pendingResolves;
    std::vector<std::unique_ptr<Net::DnsSdOperation>> m_retired;
    std::int32_t m_dispatchDepth = 0;
    IPtr<IHostClasses> m_hostClasses;
    IPtr<Timer> m_timer;
};
