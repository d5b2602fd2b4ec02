#pragma once

#include <cstdint>

namespace Remote {

// The result of every invocation, every proxy call and every transport exchange.
using DispatchResult = std::int32_t;

// The method ran; for a call that wants a reply the return value and the by-reference values are
// in the message.
inline constexpr DispatchResult kDispatchOk = 0;
// The call could not be read or carried on the way.
inline constexpr DispatchResult kDispatchFailed = 1;
// Wrong argument count, a required object missing or of the wrong class, an incomplete call.
inline constexpr DispatchResult kDispatchWrongArguments = 2;
// The target does not serve the interface, the method index is unknown, or the call was refused.
inline constexpr DispatchResult kDispatchNotHandled = 3;
// No such object, no connection to it, or a proxy no longer attached to a remote object.
inline constexpr DispatchResult kDispatchNoObject = 4;
// The node of a proxy is not (or no longer) connected.
inline constexpr DispatchResult kDispatchNodeUnreachable = -1;
// The connection to the peer could not be made, written or read.
inline constexpr DispatchResult kDispatchTransportFailure = -667;

} // namespace Remote
