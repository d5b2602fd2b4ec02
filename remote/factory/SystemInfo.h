#pragma once

#include "core/text/String.h"
#include "objects/CmObject.h"

#include <cstdint>

namespace Remote {

// What a node tells about its machine: the hardware model ("platform"), the operating system's
// name ("osName"), the host name ("computerName"), the user's full name ("userName") and the
// processor count ("cpuCount").
class SystemInfo : public CmObject {
    DECLARE_CMOBJECT_CLASS(SystemInfo, CmObject, "SystemInfo")

    SystemInfo() = default;
    explicit SystemInfo(const SystemInfo& other);

    // Fills every field from this machine.
    void fill();

    String platform;
    String osName;
    String computerName;
    String userName;
    std::int32_t cpuCount = 0;

    [[nodiscard]] bool storeAttributes(IAttributeSet& attributes) const override;
    // Takes the texts that are there; whether "cpuCount" was read.
    [[nodiscard]] bool restoreAttributes(IAttributeSet& attributes) override;
    [[nodiscard]] IPtr<CmObject> clone() const override;
};

// The two addresses and the byte order of a TCP stream pair: "sendAddress", "receiveAddress",
// "byteOrder" (0 little-endian, any other value big-endian).
class ConnectionDescription : public CmObject {
    DECLARE_CMOBJECT_CLASS(ConnectionDescription, CmObject, "ConnectionDescription")

    ConnectionDescription() = default;
    ConnectionDescription(const char* sendAddress, const char* receiveAddress, std::int32_t byteOrder);
    explicit ConnectionDescription(const ConnectionDescription& other);

    String sendAddress;
    String receiveAddress;
    std::int32_t byteOrder = 0;

    [[nodiscard]] bool storeAttributes(IAttributeSet& attributes) const override;
    // Takes the texts that are there; whether "byteOrder" was read.
    [[nodiscard]] bool restoreAttributes(IAttributeSet& attributes) override;
    [[nodiscard]] IPtr<CmObject> clone() const override;
};

} // namespace Remote
