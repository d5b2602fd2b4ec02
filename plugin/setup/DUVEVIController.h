#pragma once

#include "core/base/FObject.h"
#include "core/base/IPtr.h"
#include "net/http/IMultiThreadedServerListener.h"
#include "objects/IValueChangeReceiver.h"
#include "plugin/hostapi/IPlugController.h"

#include <cstdint>
#include <string>

class IValue2;

namespace HTTP {
class MultiThreadedServer;
}

namespace RemoteVUX {

class DUVEVI;

// The logic of the device's setup view. It makes five controls through the host's classes and
// hands them to the view by name:
//   "enableauthentication" (tag 0) whether clients must log in,
//   "password" (tag 1)             the password field, holding kPasswordPlaceholder when the view
//                                  opens; enabled while login is switched on,
//   "versionstring" (tag 2)        "Version 1.0.8.5",
//   "urlstring"                    the addresses clients reach the server at, or what became of
//                                  the server ("Server startup failue.", "Server stopped."),
//   "connectednodes"               the table of connected clients (VUXNodeContainer), not editable.
// apply() makes the switch and a password typed over the placeholder the device's login state
// (an emptied field sets the empty password); the host stores it later with the settings. The
// password is never shown: the field only ever gets the placeholder from here.
//
// The address text follows the server (this controller listens to the binding's server) and the
// table follows every change of the node table and of the logged-in nodes.
//
// Threads: the host's main thread (host calls, change notices, server notices).
class DUVEVIController final : public FObject,
                               public IPlugController,
                               public IApply,
                               public IValueChangeReceiver,
                               public HTTP::IMultiThreadedServerListener {
    DECLARE_FOBJECT_CLASS(DUVEVIController, FObject, "DUVEVIController")
    DECLARE_FOBJECT_REFCOUNT(FObject)

    static constexpr const char* kLoginSwitchName = "enableauthentication";
    static constexpr const char* kPasswordName = "password";
    static constexpr const char* kVersionName = "versionstring";
    static constexpr const char* kAddressesName = "urlstring";
    static constexpr const char* kNodesName = "connectednodes";
    static constexpr std::int32_t kLoginSwitchTag = 0;
    static constexpr std::int32_t kPasswordTag = 1;
    static constexpr std::int32_t kVersionTag = 2;
    // Stands in the password field while the stored password is to stay.
    static constexpr const char16_t* kPasswordPlaceholder = u"8340261759904172635841";
    static constexpr const char16_t* kServerFailedText = u"Server startup failue.";
    static constexpr const char16_t* kServerStoppedText = u"Server stopped.";

    // The device is borrowed (it outlives its views); the host object gets a reference.
    DUVEVIController(DUVEVI* device, FUnknown* hostObject);
    ~DUVEVIController() override;

    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override;

    // --- IPlugController.
    [[nodiscard]] ResultCode findControl(const char* name, FUnknown** control) override;
    ResultCode controlChanged(::IValue2* control, std::int32_t tag) override;
    // --- IApply.
    ResultCode apply() override;
    // --- IValueChangeReceiver: the edits of the three tagged controls.
    void valueChangePending(::IValue2*, std::int32_t) override { }
    void valueChanged(::IValue2* value, std::int32_t tag) override;
    // --- HTTP::IMultiThreadedServerListener.
    void serverStarted(HTTP::MultiThreadedServer& server) override;
    void serverStartFailed(HTTP::MultiThreadedServer& server) override;
    void serverStopped(HTTP::MultiThreadedServer& server) override;
    // --- FObject: any change of the node table or the logged-in nodes.
    void update(FUnknown* changedUnknown, std::int32_t message) override;

    // "http://ADDRESS:PORT/" for every IPv4 address of an interface that is up and not loopback,
    // joined with " , "; empty when the server does not run or has no port yet.
    [[nodiscard]] static std::u16string addressTextOf(HTTP::MultiThreadedServer& server);

private:
    void refreshTable();
    void setAddressText(const std::u16string& text);
    // The text the address control shows for the node manager's binding now.
    [[nodiscard]] static std::u16string currentAddressText();

    DUVEVI* m_device;
    IPtr<FUnknown> m_hostObject;
    IPtr<::IValue2> m_loginSwitch;
    IPtr<::IValue2> m_password;
    IPtr<::IValue2> m_version;
    IPtr<::IValue2> m_addresses;
    IPtr<::IValue2> m_nodes;
    // The server listened to, kept until this controller goes.
    IPtr<HTTP::MultiThreadedServer> m_server;
    bool m_dependent = false;
};

} // namespace RemoteVUX
