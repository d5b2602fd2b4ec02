#pragma once

#include "core/base/FUnknown.h"

#include <cstdint>

// One network service as DNS Service Discovery sees it: instance name, type and transport without
// underscore or dot ("qadrot", "tcp"), domain ("local."), target host, port (host byte order) and
// text records, unique by key (case-sensitive). Texts handed out are borrowed until the field
// changes. Results: 0 done, 1 nothing done.
class INetworkServiceDescription : public FUnknown {
public:
    static constexpr FUID iid { 0x9AF64F08, 0xB17146CF, 0xA1E465D6, 0xF8821DAF };

    virtual ResultCode setName(const char* name) = 0;
    [[nodiscard]] virtual const char* getName() const = 0;
    virtual ResultCode setType(const char* type) = 0;
    [[nodiscard]] virtual const char* getType() const = 0;
    virtual ResultCode setProtocol(const char* protocol) = 0;
    [[nodiscard]] virtual const char* getProtocol() const = 0;
    virtual ResultCode setDomain(const char* domain) = 0;
    [[nodiscard]] virtual const char* getDomain() const = 0;
    virtual ResultCode setHost(const char* host) = 0;
    [[nodiscard]] virtual const char* getHost() const = 0;
    virtual ResultCode setPort(std::uint16_t port) = 0;
    [[nodiscard]] virtual std::uint16_t getPort() const = 0;
    // 1, nothing changed, when the key is present; else appended and the dependents told (change
    // message 1).
    virtual std::int32_t addTextRecord(const char* key, const char* value) = 0;
    // Removes the record and tells the dependents; 1 when there is none.
    virtual std::int32_t removeTextRecord(const char* key) = 0;
    [[nodiscard]] virtual std::int32_t getTextRecordCount() const = 0;
    // Null for an index outside the list.
    [[nodiscard]] virtual const char* getTextRecordKey(std::int32_t index) const = 0;
    [[nodiscard]] virtual const char* getTextRecordValue(std::int32_t index) const = 0;
    // Null when there is no record of the key.
    [[nodiscard]] virtual const char* getTextRecordValueForKey(const char* key) const = 0;
    // Name, type, protocol and domain equal (case-sensitive); host, port and records not compared.
    [[nodiscard]] virtual bool isSameService(INetworkServiceDescription* other) const = 0;

protected:
    ~INetworkServiceDescription() = default;
};
