#pragma once

#include "core/base/FUnknown.h"

class INetworkServiceDescription;

// The browsing party of a find-service manager. Called on the main thread, from the manager's
// timer; the description is borrowed for the call (keep a reference to hold it).
class INetworkServiceListener : public FUnknown {
public:
    static constexpr FUID iid { 0x2B02F087, 0x42AD4433, 0x8558CDA3, 0x38B33E16 };

    // A service of the browsed type appeared and was resolved: name, type, protocol, domain,
    // host, port and its text records.
    virtual void serviceFound(INetworkServiceDescription* description) = 0;
    // A service disappeared: name, type, protocol and domain only.
    virtual void serviceLost(INetworkServiceDescription* description) = 0;

protected:
    ~INetworkServiceListener() = default;
};
