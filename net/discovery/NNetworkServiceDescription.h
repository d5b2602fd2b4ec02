#pragma once

#include "net/discovery/INetworkFindServiceManager.h"
#include "net/discovery/INetworkServiceDescription.h"
#include "objects/CmObject.h"

#include <string>
#include <utility>
#include <vector>

// A network service description (see INetworkServiceDescription): a server fills one in to publish
// itself, the find-service manager fills one in for every service it finds. A change of the text
// records tells the description's dependents (message 1), so a publishing server can publish
// again. Equality is the same-service test.
//
// It also gives the process its one find-service manager (getFindServiceManager).
//
// Threads: one at a time (the main thread in practice). The class registry makes one with domain
// "local." by the name "NNetworkServiceDescription" and by the INetworkServiceDescription ID.
class NNetworkServiceDescription : public CmObject, public INetworkServiceDescription {
    DECLARE_CMOBJECT_CLASS(NNetworkServiceDescription, CmObject, "NNetworkServiceDescription")
    DECLARE_FOBJECT_REFCOUNT(FObject)

    static constexpr const char* kFindServiceCategory = "Network Find Service";
    static constexpr const char* kLocalDomain = "local.";

    // Null texts are empty.
    NNetworkServiceDescription(const char* name, const char* type, const char* protocol, const char* domain);

    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override;

    // --- INetworkServiceDescription.
    ResultCode setName(const char* name) override;
    [[nodiscard]] const char* getName() const override { return m_name.c_str(); }
    ResultCode setType(const char* type) override;
    [[nodiscard]] const char* getType() const override { return m_type.c_str(); }
    ResultCode setProtocol(const char* protocol) override;
    [[nodiscard]] const char* getProtocol() const override { return m_protocol.c_str(); }
    ResultCode setDomain(const char* domain) override;
    [[nodiscard]] const char* getDomain() const override { return m_domain.c_str(); }
    ResultCode setHost(const char* host) override;
    [[nodiscard]] const char* getHost() const override { return m_host.c_str(); }
    ResultCode setPort(std::uint16_t port) override;
    [[nodiscard]] std::uint16_t getPort() const override { return m_port; }
    std::int32_t addTextRecord(const char* key, const char* value) override;
    std::int32_t removeTextRecord(const char* key) override;
    [[nodiscard]] std::int32_t getTextRecordCount() const override;
    [[nodiscard]] const char* getTextRecordKey(std::int32_t index) const override;
    [[nodiscard]] const char* getTextRecordValue(std::int32_t index) const override;
    [[nodiscard]] const char* getTextRecordValueForKey(const char* key) const override;
    [[nodiscard]] bool isSameService(INetworkServiceDescription* other) const override;

    // Sets the record's value, adding the record when the key is new, with one change notice. 0;
    // 1, nothing changed, for a null or empty key.
    std::int32_t setTextRecord(const char* key, const char* value);

    // --- CmObject.
    [[nodiscard]] bool isEqual(const CmObject* other) const override;
    [[nodiscard]] IPtr<CmObject> clone() const override;

    // The process's find-service manager, made on first request from the first component of
    // category "Network Find Service" and initialized; empty when there is none (the next request
    // tries again). Main thread.
    [[nodiscard]] static IPtr<INetworkFindServiceManager> getFindServiceManager();
    // Terminates and lets go of the manager (the term procedure "INetworkFindServiceManager").
    static bool releaseFindServiceManager();

private:
    using TextRecord = std::pair<std::string, std::string>;

    [[nodiscard]] const TextRecord* findRecord(const char* key) const;

    std::string m_name;
    std::string m_type;
    std::string m_protocol;
    std::string m_domain;
    std::string m_host;
    std::uint16_t m_port = 0;
    std::vector<TextRecord> m_textRecords;
};
