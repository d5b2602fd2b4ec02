#pragma once

#include <cstdint>

namespace Net {

// One running DNS-SD operation (a registration, a browse or a resolve) of a DnsSdBackend. Its
// replies wait on a descriptor; processResult hands the next one to the operation's reply
// function. Destroying the operation ends it (a registration is withdrawn). Main thread only.
class DnsSdOperation {
public:
    virtual ~DnsSdOperation() = default;

    // Becomes readable when a reply waits; poll it, never read it.
    [[nodiscard]] virtual int getSocket() const = 0;
    // Waits at most timeoutMs for a reply (0: take one only if it waits) and runs the reply
    // function with it. The reply function must not destroy this operation. 0, or an error code
    // of DnsSdBackend (kTimeout when none came).
    [[nodiscard]] virtual std::int32_t processResult(std::int32_t timeoutMs) = 0;
};

} // namespace Net
