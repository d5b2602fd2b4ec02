/*
 * Holds one DNS-SD service as text fields, a port and an ordered list of text records, and also
 * keeps the process's single find-service manager. Edits of the text records end in changed(1),
 * while the other setters just store. The manager lives in a FindService holder that processObject
 * makes on demand: getFindServiceManager fills it from the component registry and
 * releaseFindServiceManager empties it at termination. Two interface records let a description be
 * created, or the manager fetched, by interface ID.
 */
#include "net/discovery/NNetworkServiceDescription.h"

#include "core/base/OneTimeProcedure.h"
#include "core/base/Singleton.h"
#include "files/environment/LocalHostClasses.h"
#include "net/discovery/DnsSdBackend.h"
#include "objects/IPluginBase.h"
#include "services/components/FComponentRegistry.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace {

// The cast picks the base through which the object becomes an FUnknown, since the class inherits
// from both CmObject and INetworkServiceDescription. kMetaClass uses this function; the interface
// record uses the next one, which goes through the interface instead.
FUnknown* createDefaultDescription()
{
    return static_cast<FObject*>(new NNetworkServiceDescription("", "", "", NNetworkServiceDescription::kLocalDomain));
}

FUnknown* createDescriptionInterface()
{
    return static_cast<INetworkServiceDescription*>(
        new NNetworkServiceDescription("", "", "", NNetworkServiceDescription::kLocalDomain));
}

// Makes no new object per call: it hands out the shared manager, or null when no component
// supplies one.
FUnknown* createFindServiceManager()
{
    return NNetworkServiceDescription::getFindServiceManager().take();
}

const MetaClass kInterfaceRecord(nullptr, &createDescriptionInterface, INetworkServiceDescription::iid.bytes());
const MetaClass kManagerRecord(nullptr, &createFindServiceManager, INetworkFindServiceManager::iid.bytes());

const OneTimeProcedure kReleaseManager(OneTimeProcedure::Kind::Term,
    &NNetworkServiceDescription::releaseFindServiceManager, "INetworkFindServiceManager", 50);

// The one manager and the component that gave it (main thread only).
struct FindService {
    // Both pointers reach the same component through different interfaces, and they are set
    // together once the query for the manager has succeeded.
    IPtr<INetworkFindServiceManager> manager;
    IPtr<FUnknown> component;
};

std::atomic<FindService*> s_findService = nullptr;

// Null once the module has unloaded.
FindService* findService()
{
    return processObject(s_findService, [] {
        // The system's DNS-SD back end is made first, so that it is deleted after the manager
        // kept here, which may still use it when it goes.
        static_cast<void>(Net::DnsSdBackend::system());
        return new FindService;
    });
}

// Building a std::string from a null pointer is undefined, so null has to become "" first.
std::string textOrEmpty(const char* text)
{
    return text ? text : "";
}

// Null and "" compare equal. Other texts must match byte for byte, so "Studio" and "studio"
// differ.
bool sameText(const char* first, const char* second)
{
    return std::strcmp(first ? first : "", second ? second : "") == 0;
}

} // namespace

const MetaClass NNetworkServiceDescription::kMetaClass(
    "NNetworkServiceDescription", &createDefaultDescription, nullptr, &CmObject::kMetaClass);

NNetworkServiceDescription::NNetworkServiceDescription(
    const char* name, const char* type, const char* protocol, const char* domain)
    : m_name(textOrEmpty(name))
    , m_type(textOrEmpty(type))
    , m_protocol(textOrEmpty(protocol))
    , m_domain(textOrEmpty(domain))
{ }

ResultCode NNetworkServiceDescription::queryInterface(const TUID& iid, void** object)
{
    if (answerQuery<INetworkServiceDescription>(this, iid, object))
        return kResultOk;
    return CmObject::queryInterface(iid, object);
}

// Stores without calling changed, as do the setters for type, protocol, domain, host and port, so
// dependents hear nothing of these edits.
ResultCode NNetworkServiceDescription::setName(const char* name)
{
    m_name = textOrEmpty(name);
    return kResultOk;
}

ResultCode NNetworkServiceDescription::setType(const char* type)
{
    m_type = textOrEmpty(type);
    return kResultOk;
}

ResultCode NNetworkServiceDescription::setProtocol(const char* protocol)
{
    m_protocol = textOrEmpty(protocol);
    return kResultOk;
}

ResultCode NNetworkServiceDescription::setDomain(const char* domain)
{
    m_domain = textOrEmpty(domain);
    return kResultOk;
}

ResultCode NNetworkServiceDescription::setHost(const char* host)
{
    m_host = textOrEmpty(host);
    return kResultOk;
}

ResultCode NNetworkServiceDescription::setPort(std::uint16_t port)
{
    m_port = port;
    return kResultOk;
}

// The result points into m_textRecords, so adding or removing a record can leave it dangling; use
// it before the next edit.
const NNetworkServiceDescription::TextRecord* NNetworkServiceDescription::findRecord(const char* key) const
{
    if (key == nullptr)
        return nullptr;
    const auto found = std::find_if(
        m_textRecords.begin(), m_textRecords.end(), [key](const TextRecord& record) { return record.first == key; });
    return found == m_textRecords.end() ? nullptr : &*found;
}

// A key already present keeps its value: after "v" = "1", adding "v" = "2" returns kResultFalse
// and leaves "1". To replace a value, use setTextRecord.
std::int32_t NNetworkServiceDescription::addTextRecord(const char* key, const char* value)
{
    if (key == nullptr || findRecord(key))
        return kResultFalse;
    m_textRecords.emplace_back(key, textOrEmpty(value));
    changed(1);
    return kResultOk;
}

std::int32_t NNetworkServiceDescription::setTextRecord(const char* key, const char* value)
{
    if (key == nullptr || *key == '\0')
        return kResultFalse;
    // The const_cast is allowed because this method is itself non-const, so the record found is
    // writable. A replaced value keeps its place in the list.
    if (auto* record = const_cast<TextRecord*>(findRecord(key)))
        record->second = textOrEmpty(value);
    else
        m_textRecords.emplace_back(key, textOrEmpty(value));
    changed(1);
    return kResultOk;
}

std::int32_t NNetworkServiceDescription::removeTextRecord(const char* key)
{
    const TextRecord* record = findRecord(key);
    if (!record)
        return kResultFalse;
    // The pointer difference is the index: for the third record it is 2, so begin() + 2 is erased.
    // Later records move down by one, which shifts the indexes a caller may be looping over.
    m_textRecords.erase(m_textRecords.begin() + (record - m_textRecords.data()));
    changed(1);
    return kResultOk;
}

std::int32_t NNetworkServiceDescription::getTextRecordCount() const
{
    return static_cast<std::int32_t>(m_textRecords.size());
}

// The text stays owned by the record, so the pointer must not be kept across a change of the
// records.
const char* NNetworkServiceDescription::getTextRecordKey(std::int32_t index) const
{
    if (index < 0 || index >= getTextRecordCount())
        return nullptr;
    return m_textRecords[static_cast<std::size_t>(index)].first.c_str();
}

const char* NNetworkServiceDescription::getTextRecordValue(std::int32_t index) const
{
    if (index < 0 || index >= getTextRecordCount())
        return nullptr;
    return m_textRecords[static_cast<std::size_t>(index)].second.c_str();
}

const char* NNetworkServiceDescription::getTextRecordValueForKey(const char* key) const
{
    const TextRecord* record = findRecord(key);
    return record ? record->second.c_str() : nullptr;
}

// Host, port and text records are left out on purpose of identity: a service that moves to another
// port still counts as the same one. The other side is read through its interface, so it may be of
// a different class.
bool NNetworkServiceDescription::isSameService(INetworkServiceDescription* other) const
{
    return other != nullptr && sameText(getName(), other->getName()) && sameText(getType(), other->getType())
        && sameText(getProtocol(), other->getProtocol()) && sameText(getDomain(), other->getDomain());
}

bool NNetworkServiceDescription::isEqual(const CmObject* other) const
{
    const auto* description = dynamic_cast<const NNetworkServiceDescription*>(other);
    // Here other is null or of another class, so the comparison with this comes out false.
    if (!description)
        return other == this;
    return isSameService(const_cast<NNetworkServiceDescription*>(description));
}

IPtr<CmObject> NNetworkServiceDescription::clone() const
{
    // Host, port and records are copied straight into the fields, so filling the copy sends no
    // change notice.
    auto copy
        = makeObject<NNetworkServiceDescription>(m_name.c_str(), m_type.c_str(), m_protocol.c_str(), m_domain.c_str());
    copy->m_host = m_host;
    copy->m_port = m_port;
    copy->m_textRecords = m_textRecords;
    return copy;
}

IPtr<INetworkFindServiceManager> NNetworkServiceDescription::getFindServiceManager()
{
    FindService* found = findService();
    if (!found)
        return {};
    FindService& kept = *found;
    if (kept.manager)
        return kept.manager;
    FComponentRegistry* registry = globalComponentRegistry();
    if (!registry)
        return {};
    IPtr<FUnknown> component = registry->createInstance(nullptr, kFindServiceCategory, 0);
    auto manager = queryAs<INetworkFindServiceManager>(component);
    // Nothing has been stored yet, so a component without this interface is dropped and the holder
    // stays empty.
    if (!manager)
        return {};
    if (auto plugin = queryAs<IPluginBase>(component)) {
        // The plug-in context: host classes answered from this module's class registry.
        auto context = LocalHostClasses::create();
        static_cast<void>(plugin->initialize(context)); // a manager that fails still registers services
    }
    kept.manager = manager;
    kept.component = component;
    return manager;
}

// Also succeeds when there is nothing to release. The holder itself stays, so a later
// getFindServiceManager would create a new manager.
bool NNetworkServiceDescription::releaseFindServiceManager()
{
    FindService* found = findService();
    if (!found)
        return true;
    FindService& kept = *found;
    if (kept.manager) {
        // Terminating comes before the references are dropped, so that the manager can end its
        // work while it is still held; PBonjourManager stops its timer and retires its operations
        // there.
        if (auto plugin = queryAs<IPluginBase>(kept.manager))
            static_cast<void>(plugin->terminate()); // the manager goes either way
        kept.manager = nullptr;
    }
    kept.component = nullptr;
    return true;
}
