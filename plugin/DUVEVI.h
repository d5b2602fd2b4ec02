#pragma once

#include "core/base/FObject.h"
#include "core/base/IPtr.h"
#include "objects/IPluginBase.h"
#include "plugin/hostapi/IPlugDevice.h"
#include "remote/node/NodeManager.h"

#include <cstdint>
#include <memory>
#include <string>

class IHostClasses;
class IUpdateHandler;
class IUserInterfaceProvider;

namespace RemoteVUX {

class NodeBatches;
class WebSocketDUVEVI;

// The device object the host makes from the plug-in's factory: to the host a device that is
// initialized with the host's context, keeps its settings and opens a setup view; inside, the
// starter of everything remote clients need (host services, the local node's identity, the root
// classes, the node manager with its binding, the web apps), which terminate takes down again.
//
// Toward the remote clients it is the node manager's call filter (while login is required a node
// that has not logged in reaches only the remote factory's listing and creation and the login
// objects) and its node listener (the node table follows the connected nodes). Its time-out
// callback, a small object of its own, never abandons a queued call.
//
// One live device per process (the factory refuses a second one while this one lives).
//
// Threads: every host call and node notice on the host's main thread; acceptCall on the
// binding's workers (it only reads the login state).
class DUVEVI final : public FObject,
                     public IPluginBase,
                     public IPlugDevice,
                     public Remote::ISendReceiveHook,
                     public Remote::INodeListener {
    DECLARE_FOBJECT_CLASS(DUVEVI, FObject, "DUVEVI")
    DECLARE_FOBJECT_REFCOUNT(FObject)

    // Results of initialize besides kResultOk.
    static constexpr ResultCode kNoHostClasses = kResultFalse;
    static constexpr ResultCode kHostServiceMissing = kOperationFailed;

    static constexpr const char* kDeviceTypeName = "Remote Devices";
    static constexpr const char* kSkinFile = "skin.xml";
    static constexpr const char* kSetupViewName = "SetupView";
    // The settings section that keeps the node ID, whatever section the host names.
    static constexpr const char* kNodeSection = "Tressvale Remote VUX";
    static constexpr const char* kNodeIdKey = "localNodeID";
    // The login's keys, in the section the host names.
    static constexpr const char* kNeedsAuthenticationKey = "Needs Authentication";
    static constexpr const char* kPasswordKey = "Password";
    static constexpr const char* kPasswordDigestKey = "PasswordDigest";
    static constexpr std::int32_t kCallTimeoutMs = 2000;

    DUVEVI();
    ~DUVEVI() override;

    // The live device (borrowed), or null.
    [[nodiscard]] static DUVEVI* theDevice();

    // IPluginBase, IPlugDevice and FUnknown, IDependent, FObject.
    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override;

    // Steps in order, stopping at the first failure: the host's classes (kNoHostClasses without),
    // the context kept, the user-interface provider made and the skin loaded from the module's
    // bundle (kHostServiceMissing without either), the context offered in the plug-in context, the
    // host's update handler, the display name (kHostServiceMissing without the application's
    // information), the stored node ID, the root classes. A failure after the skin leaves the
    // earlier steps for terminate to undo.
    [[nodiscard]] ResultCode initialize(FUnknown* context) override;
    // Undoes initialize (also a partial one); the device may be initialized again. kResultOk.
    ResultCode terminate() override;

    [[nodiscard]] const char* getDeviceTypeName() override { return kDeviceTypeName; }
    void hostIdle() override { }
    // Reads the login state from the section: whether login is required, and the password digest
    // (32 hexadecimal digits; anything else leaves it). A password found there is replaced by its
    // digest. Nothing without host classes or a settings store.
    void loadSettings(const char* section) override;
    // Writes the login state into the section (never a password) and the node ID (32 upper-case
    // digits) into kNodeSection; nothing without host classes or a settings store.
    void saveSettings(const char* section) override;
    [[nodiscard]] ResultCode createSetupView(FUnknown* hostObject, void* parent) override;
    [[nodiscard]] std::int32_t getDeviceKind() override { return 3; }
    [[nodiscard]] std::int32_t getMaxInstances() override { return 1; }
    [[nodiscard]] std::int32_t getDeviceFlags() override { return 0; }
    [[nodiscard]] bool hasSetupView() override { return true; }
    [[nodiscard]] bool isAvailable() override { return true; }

    // "<application> @ <host name up to its first '.'>" as UTF-8; kResultOk, or kHostServiceMissing
    // when the host gives no application information (the text is then " @ <host>").
    [[nodiscard]] ResultCode buildDisplayName(std::string& displayName) const;
    // The display name initialize built; empty before.
    [[nodiscard]] const std::string& getDisplayName() const { return m_displayName; }

    // --- Remote::ISendReceiveHook: with login off every call; otherwise a call of an admitted
    // sender, or a call of the local remote factory's listing or creation, or of a login object.
    // The target is matched by what it is, never by the name it was published under.
    [[nodiscard]] bool acceptCall(
        Remote::Object* target, Remote::DispatchMessage& message, const FUID& senderNodeID) override;

    // --- Remote::INodeListener: the node table follows; a node that goes loses its admissions;
    // calls to nodes other than web clients queue only from the main thread; the push thread
    // stops with the last node.
    void nodeConnected(Remote::Node* node) override;
    void nodeDisconnected(Remote::Node* node) override;

    // The create function of the root classes: a new object for a root class ID with one reference
    // for the caller, or null (no live device, or an unknown class).
    [[nodiscard]] static FUnknown* createRootObject(const FUID& classId);

private:
    void readStoredNodeId();

    // The host's context while initialized; borrowed (not counted), as the host hands it.
    FUnknown* m_hostContext = nullptr;
    bool m_contextOffered = false;
    // The references behind the process-wide hostClasses and hostUpdateHandler.
    IPtr<IHostClasses> m_hostClasses;
    IPtr<IUpdateHandler> m_hostUpdateHandler;
    IPtr<IUserInterfaceProvider> m_userInterface;
    // The web-app host, made with the device.
    IPtr<WebSocketDUVEVI> m_webApps;
    std::string m_displayName;
    // Handed to the node manager (which counts it), so that the manager never keeps the device.
    IPtr<Remote::IRemoteCallTimeOutCallback> m_timeOutCallback;
    bool m_listening = false;
    // Installed in the timer thread while the node manager runs.
    std::unique_ptr<NodeBatches> m_nodeBatches;
};

} // namespace RemoteVUX
