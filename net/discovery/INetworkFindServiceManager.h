#pragma once

#include "core/base/FUnknown.h"

#include <cstdint>

class INetworkServiceDescription;
class INetworkServiceListener;

// Publishes services and browses for them (DNS Service Discovery). Main thread only. Results: 0
// done, 1 nothing done.
class INetworkFindServiceManager : public FUnknown {
public:
    static constexpr FUID iid { 0x1FCF7D41, 0x443C4127, 0x820B0B38, 0x9B712F39 };

    // Publishes the description (kept with a reference until unregistered); on return it holds the
    // name it is published under and this machine's host name. 1 when this very object is
    // registered already or the service cannot be published (no daemon, a refusal, no answer in
    // time).
    virtual std::int32_t registerService(INetworkServiceDescription* description) = 0;
    // Withdraws the registration of this very object; 1 when there is none.
    virtual std::int32_t unregisterService(INetworkServiceDescription* description) = 0;
    // Browses domain "local." for the type ("qadrot") and protocol ("tcp"); the listener is
    // borrowed until stopBrowse. Always 0, even when the browse could not start.
    virtual std::int32_t browse(INetworkServiceListener* listener, const char* type, const char* protocol) = 0;
    // Stops the browse of this listener object with equal type and protocol; 1 when there is none.
    virtual std::int32_t stopBrowse(INetworkServiceListener* listener, const char* type, const char* protocol) = 0;

protected:
    ~INetworkFindServiceManager() = default;
};
