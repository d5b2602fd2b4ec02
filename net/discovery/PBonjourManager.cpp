/*
 * Publishes and finds DNS-SD services through a back end whose operations are polled by socket.
 * Registering blocks until a reply or a timeout, while browsing is asynchronous: onTimer polls the
 * sockets and runs the replies. A found service goes from onBrowsed through a resolve to
 * onFoundResolved and deliver, which calls the matching listeners. Replies can end operations,
 * even the one running, so retire parks these in m_retired while m_dispatchDepth is above zero.
 * Finding services needs initialize first, which supplies the timer and the host classes that make
 * descriptions.
 */
#include "net/discovery/PBonjourManager.h"

#include "core/base/OneTimeProcedure.h"
#include "net/discovery/INetworkServiceDescription.h"
#include "net/discovery/INetworkServiceListener.h"
#include "net/discovery/NNetworkServiceDescription.h"
#include "net/discovery/detail/TextRecord.h"
#include "services/components/FComponentRegistry.h"

#include <arpa/inet.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

using Net::DnsSdBackend;
using Net::DnsSdOperation;

namespace {

// Puts this class into the component registry at initialization, under the category that
// NNetworkServiceDescription::getFindServiceManager asks for.
const OneTimeProcedure kRegistration(
    OneTimeProcedure::Kind::Init, &PBonjourManager::registerComponent, "PBonjourManager", 50);

std::string textOf(const char* text)
{
    return text ? text : "";
}

} // namespace

// The reply handed to the back end captures a reference to this entry, so the entry must keep its
// address for as long as its operation can call back.
struct PBonjourManager::Registration {
    IPtr<INetworkServiceDescription> description;
    std::unique_ptr<DnsSdOperation> operation;
    // Ends the wait in registerService, whether the reply was a success or an error.
    bool answered = false;
    // Marks the entry for withdrawFailedRegistrations. The reply does not erase the entry itself,
    // because it is still using it and registerService reads it afterwards.
    bool failed = false;
};

struct PBonjourManager::Browse {
    INetworkServiceListener* listener; // borrowed until stopBrowse
    std::string type;
    std::string protocol;
    std::string domain;
    std::unique_ptr<DnsSdOperation> operation;
};

// One found service waiting for its host, port and text. The texts are copied from the browse
// reply because they are needed again when the resolve answers, in a later callback.
struct PBonjourManager::PendingResolve {
    std::string name;
    std::string registrationType;
    std::string domain;
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
    bool answered = false;
    std::unique_ptr<DnsSdOperation> operation;
};

PBonjourManager::PBonjourManager()
    : m_backend(DnsSdBackend::current())
{ }

PBonjourManager::~PBonjourManager()
{
    static_cast<void>(terminate()); // always succeeds
}

FUnknown* PBonjourManager::create(void*, FUnknown*)
{
    return static_cast<IPluginBase*>(new PBonjourManager);
}

bool PBonjourManager::registerComponent()
{
    FComponentRegistry* registry = globalComponentRegistry();
    return registry != nullptr
        && registry->registerCompiledInComponent(kCardinality, kComponentName,
            NNetworkServiceDescription::kFindServiceCategory, kClassId, &PBonjourManager::create, nullptr);
}

ResultCode PBonjourManager::queryInterface(const TUID& iid, void** object)
{
    if (object == nullptr)
        return kInvalidArgument;
    // FUnknown is answered with the IPluginBase pointer, the same base that create returns, so
    // both queries give one address and FUnknown pointers can be compared for identity.
    if (iidEqual(iid, FUnknown::iid) || iidEqual(iid, IPluginBase::iid)) {
        addRef();
        *object = static_cast<IPluginBase*>(this);
        return kResultOk;
    }
    if (answerQuery<INetworkFindServiceManager>(this, iid, object))
        return kResultOk;
    return FObject::queryInterface(iid, object);
}

// Replies run inside processResult and may come back here. Registering is an example: the wait
// raises the depth to 1, its reply waits for a resolve at depth 2, and the inner return to 1 frees
// nothing. Parked operations are deleted when the depth is back at 0 and no reply is on the stack.
std::int32_t PBonjourManager::process(DnsSdOperation& operation, std::int32_t timeoutMs)
{
    ++m_dispatchDepth;
    const std::int32_t result = operation.processResult(timeoutMs);
    if (--m_dispatchDepth == 0)
        m_retired.clear();
    return result;
}

// The answered flag is one that the operation's reply sets by reference while process runs. True
// means that a reply came, even one that carried an error; false means a timeout or a failed
// operation.
bool PBonjourManager::awaitReply(DnsSdOperation& operation, const bool& answered)
{
    // A daemon may need several rounds (its own bookkeeping first) before the answer comes.
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(kReplyWaitMs);
    while (!answered) {
        // The time left is worked out again for each round, so the rounds share one budget: with a
        // wait of 1000 ms and a first round of 300, the next gets at most 700. A rest below 1 ms
        // is cut to 0 and ends the wait.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0 || process(operation, static_cast<std::int32_t>(left)) != DnsSdBackend::kNoError)
            return false;
    }
    return true;
}

void PBonjourManager::retire(std::unique_ptr<DnsSdOperation> operation)
{
    // At depth 0 the operation is destroyed when this parameter goes out of scope. Deeper, it may
    // be the one whose reply is running, so deleting it now would pull it from under its own call.
    if (m_dispatchDepth > 0)
        m_retired.push_back(std::move(operation));
}

// Comparing addresses is enough, because a parked operation is not yet freed and its address
// cannot have been reused.
bool PBonjourManager::isRetired(const DnsSdOperation* operation) const
{
    return std::any_of(
        m_retired.begin(), m_retired.end(), [operation](const auto& retired) { return retired.get() == operation; });
}

std::int32_t PBonjourManager::registerService(INetworkServiceDescription* description)
{
    if (description == nullptr)
        return kResultFalse;
    // Compares objects, not services: two descriptions with equal texts can both be registered,
    // and a clash of names is left to the back end.
    const bool registered = std::any_of(m_services.begin(), m_services.end(),
        [description](const Registration& entry) { return entry.description.get() == description; });
    if (registered)
        return kResultFalse;

    std::vector<Net::detail::TextRecordItem> items;
    for (std::int32_t index = 0; index < description->getTextRecordCount(); ++index) {
        const char* key = description->getTextRecordKey(index);
        const char* value = description->getTextRecordValue(index);
        if (key && value)
            items.emplace_back(key, value);
    }
    // The records are encoded before anything is added, so a set that cannot be encoded leaves no
    // entry to undo.
    const auto textRecord = Net::detail::buildTextRecord(items);
    if (!textRecord)
        return kResultFalse;

    const std::string registrationType
        = Net::detail::makeRegistrationType(textOf(description->getType()), textOf(description->getProtocol()));
    DnsSdBackend::Registration request;
    request.name = description->getName();
    request.registrationType = registrationType.c_str();
    request.domain = description->getDomain();
    // The back end takes the port in network order: 8080 is 0x1F90, sent as the bytes 1F 90,
    // whatever the order of the host.
    request.portNetworkOrder = htons(description->getPort());
    request.textRecord = *textRecord;

    // The entry goes in before the call because the reply refers to it. If the back end refuses,
    // it is still the last entry and pop_back removes it.
    Registration& registration = m_services.emplace_back();
    registration.description = description;
    const auto reply = [this, &registration](std::int32_t error, const char* name, const char* type,
                           const char* domain) { onRegistered(registration, error, name, type, domain); };
    if (m_backend.registerService(request, reply, registration.operation) != DnsSdBackend::kNoError) {
        m_services.pop_back();
        return kResultFalse;
    }
    // The daemon's answer arrives within the wait, or the registration counts as refused.
    if (!awaitReply(*registration.operation, registration.answered))
        registration.failed = true;
    // Copied first, because the withdrawal erases a failed entry and leaves the registration
    // reference dangling.
    const bool failed = registration.failed;
    withdrawFailedRegistrations();
    return failed ? kResultFalse : kResultOk;
}

// Runs inside the registration's own operation. On success it resolves the new service to learn
// its host, and waits for that answer before returning.
void PBonjourManager::onRegistered(
    Registration& registration, std::int32_t error, const char* name, const char* registrationType, const char* domain)
{
    registration.answered = true;
    if (error != DnsSdBackend::kNoError) {
        registration.failed = true;
        return;
    }
    INetworkServiceDescription& description = *registration.description;
    // The name registered may differ from the one asked for: InProcessDnsSd turns a taken "Studio"
    // into "Studio (2)". Writing it back makes the description match what others will see.
    description.setName(name);
    // Both locals belong to this one lookup: the reply sets resolved by reference, and the
    // operation is destroyed when the function returns.
    std::unique_ptr<DnsSdOperation> resolve;
    bool resolved = false;
    const auto reply = [&registration, &resolved](std::int32_t resolveError, const char* hostTarget, std::uint16_t,
                           std::span<const std::uint8_t>) {
        resolved = true;
        // A host that is already set is kept, and then a resolve error does no harm. With no host,
        // an error marks the registration as failed.
        if (textOf(registration.description->getHost()).empty()) {
            if (resolveError != DnsSdBackend::kNoError)
                registration.failed = true;
            else
                registration.description->setHost(hostTarget);
        }
    };
    if (m_backend.resolve(0, name, registrationType, domain, reply, resolve) == DnsSdBackend::kNoError)
        static_cast<void>(awaitReply(*resolve, resolved)); // without an answer the host stays unknown
}

// Called after the wait in registerService and after a timer round, since an error may also arrive
// in a later reply. The operation is moved out before the erase, which would otherwise delete it
// directly.
void PBonjourManager::withdrawFailedRegistrations()
{
    for (auto entry = m_services.begin(); entry != m_services.end();) {
        if (entry->failed) {
            retire(std::move(entry->operation));
            entry = m_services.erase(entry);
        } else {
            ++entry;
        }
    }
}

std::int32_t PBonjourManager::unregisterService(INetworkServiceDescription* description)
{
    const auto entry = std::find_if(m_services.begin(), m_services.end(),
        [description](const Registration& registration) { return registration.description.get() == description; });
    if (description == nullptr || entry == m_services.end())
        return kResultFalse;
    // Unregistering may happen from within a reply, so the operation is retired rather than
    // deleted along with its entry.
    retire(std::move(entry->operation));
    m_services.erase(entry);
    return kResultOk;
}

std::int32_t PBonjourManager::browse(INetworkServiceListener* listener, const char* type, const char* protocol)
{
    Browse record { listener, textOf(type), textOf(protocol), NNetworkServiceDescription::kLocalDomain, nullptr };
    const std::string registrationType = Net::detail::makeRegistrationType(record.type, record.protocol);
    // The reply captures just the manager, not the record, so the record can be moved into
    // m_browsers after the operation has started.
    const auto reply = [this](std::uint32_t flags, std::uint32_t interfaceIndex, std::int32_t error, const char* name,
                           const char* foundType,
                           const char* domain) { onBrowsed(flags, interfaceIndex, error, name, foundType, domain); };
    if (m_backend.browse(registrationType.c_str(), record.domain.c_str(), reply, record.operation)
        == DnsSdBackend::kNoError)
        m_browsers.push_back(std::move(record));
    return kResultOk;
}

// Ends one browse per call, the first whose listener, type and protocol all match; a listener that
// started the same browse twice has to stop it twice.
std::int32_t PBonjourManager::stopBrowse(INetworkServiceListener* listener, const char* type, const char* protocol)
{
    const auto entry = std::find_if(m_browsers.begin(), m_browsers.end(), [&](const Browse& record) {
        return record.listener == listener && record.type == textOf(type) && record.protocol == textOf(protocol);
    });
    if (entry == m_browsers.end())
        return kResultFalse;
    retire(std::move(entry->operation));
    m_browsers.erase(entry);
    return kResultOk;
}

// A service without the add flag is gone and is reported at once, with name, type, protocol and
// domain but no host, port or text. An added one is reported after its resolve.
void PBonjourManager::onBrowsed(std::uint32_t flags, std::uint32_t interfaceIndex, std::int32_t error, const char* name,
    const char* registrationType, const char* domain)
{
    if (error != DnsSdBackend::kNoError)
        return;
    if ((flags & DnsSdBackend::kFlagAdd) == 0) {
        if (auto description = makeDescription(name, textOf(registrationType), domain))
            deliver(*description, false);
        return;
    }
    // Added before the resolve starts because the reply keeps a reference to it; a refused resolve
    // takes it off the end again.
    PendingResolve& pending = m_pendingResolves.emplace_back();
    pending.name = textOf(name);
    pending.registrationType = textOf(registrationType);
    pending.domain = textOf(domain);
    const auto reply = [this, &pending](std::int32_t resolveError, const char* hostTarget,
                           std::uint16_t portNetworkOrder, std::span<const std::uint8_t> textRecord) {
        onFoundResolved(pending, resolveError, hostTarget, portNetworkOrder, textRecord);
    };
    if (m_backend.resolve(interfaceIndex, name, registrationType, domain, reply, pending.operation)
        != DnsSdBackend::kNoError)
        m_pendingResolves.pop_back();
}

IPtr<INetworkServiceDescription> PBonjourManager::makeDescription(
    const char* name, const std::string& registrationType, const char* domain)
{
    // Before initialize and after terminate there is nothing to create descriptions with, so the
    // result is empty and the callers report nothing.
    if (!m_hostClasses)
        return {};
    FUnknown* created = nullptr;
    if (m_hostClasses->createInstance(INetworkServiceDescription::iid, &created) != kResultOk || created == nullptr)
        return {};
    // The query takes its own reference, so the one from createInstance is given back. Releasing
    // before the query could destroy the object.
    auto description = queryAs<INetworkServiceDescription>(created);
    created->release();
    if (!description)
        return {};
    const auto [type, protocol] = Net::detail::parseRegistrationType(registrationType);
    description->setName(name);
    description->setType(type.c_str());
    description->setProtocol(protocol.c_str());
    description->setDomain(domain);
    return description;
}

void PBonjourManager::onFoundResolved(PendingResolve& pending, std::int32_t error, const char* hostTarget,
    std::uint16_t portNetworkOrder, std::span<const std::uint8_t> textRecord)
{
    // The first answer counts, and repeats are ignored so that listeners are not told twice. The
    // entry is removed later by dropFinishedResolves, because this code runs inside its operation.
    if (pending.answered)
        return;
    pending.answered = true;
    if (error != DnsSdBackend::kNoError)
        return;
    auto description = makeDescription(pending.name.c_str(), pending.registrationType, pending.domain.c_str());
    if (!description)
        return;
    description->setHost(hostTarget);
    description->setPort(ntohs(portNetworkOrder));
    // NNetworkServiceDescription refuses a key it already has, so with that class the first of two
    // equal keys wins.
    for (const auto& [key, value] : Net::detail::parseTextRecord(textRecord))
        description->addTextRecord(key.c_str(), value.c_str());
    deliver(*description, true);
}

void PBonjourManager::deliver(INetworkServiceDescription& description, bool found)
{
    // Listeners may stop browsing from their callback: each is looked up again before it is called.
    std::vector<const Browse*> matching;
    // The texts must match exactly, domain included. Since browse records "local." as the domain,
    // a service reported under another domain reaches no listener.
    for (const Browse& record : m_browsers)
        if (record.type == textOf(description.getType()) && record.protocol == textOf(description.getProtocol())
            && record.domain == textOf(description.getDomain()))
            matching.push_back(&record);
    for (const Browse* record : matching) {
        // The address is compared without being read, as the record may have been erased by an
        // earlier callback in this loop.
        const bool stillBrowsing = std::any_of(
            m_browsers.begin(), m_browsers.end(), [record](const Browse& entry) { return &entry == record; });
        if (!stillBrowsing)
            continue;
        // The callers hold the description in a local pointer, so a listener that wants it after
        // the callback must take its own reference.
        if (found)
            record->listener->serviceFound(&description);
        else
            record->listener->serviceLost(&description);
    }
}

ResultCode PBonjourManager::initialize(FUnknown* context)
{
    if (context == nullptr)
        return kInvalidArgument;
    auto hostClasses = queryAs<IHostClasses>(context);
    if (!hostClasses)
        return kResultFalse;
    m_hostClasses = hostClasses;
    // A second initialize replaces the host classes but keeps the running timer. Registering waits
    // for its own replies, so it works without one.
    if (!m_timer)
        m_timer = Timer::create(this, kPollPeriodMs);
    return kResultOk;
}

// Can be called repeatedly, as the destructor does after an explicit call: every step passes over
// what is already gone. Operations are retired rather than deleted, in case a listener's callback
// led here.
ResultCode PBonjourManager::terminate()
{
    while (!m_pendingResolves.empty()) {
        retire(std::move(m_pendingResolves.back().operation));
        m_pendingResolves.pop_back();
    }
    // The loop ends because each call erases one entry: the description comes from the list itself
    // and registerService does not accept null.
    while (!m_services.empty())
        static_cast<void>(unregisterService(m_services.back().description)); // it is there
    while (!m_browsers.empty()) {
        retire(std::move(m_browsers.back().operation));
        m_browsers.pop_back();
    }
    m_hostClasses = nullptr;
    if (m_timer) {
        m_timer->stop();
        m_timer = nullptr;
    }
    return kResultOk;
}

// Takes a snapshot of the operations, polls them without blocking and runs the replies of those
// that are ready. Operations started by these replies wait for a later tick.
void PBonjourManager::onTimer(Timer*)
{
    struct Ready {
        DnsSdOperation* operation;
        PendingResolve* resolve; // set for a found service's resolve, which ends after its answer
    };
    std::vector<pollfd> entries;
    std::vector<Ready> sources;
    const auto add = [&](DnsSdOperation* operation, PendingResolve* resolve) {
        // Operations without a descriptor are left out. Both lists are filled together, so an
        // index into one fits the other.
        if (operation && operation->getSocket() != -1) {
            entries.push_back({ operation->getSocket(), POLLIN, 0 });
            sources.push_back({ operation, resolve });
        }
    };
    for (Registration& registration : m_services)
        add(registration.operation.get(), nullptr);
    for (PendingResolve& pending : m_pendingResolves)
        add(pending.operation.get(), &pending);
    for (Browse& record : m_browsers)
        add(record.operation.get(), nullptr);
    // With nothing ready, or a failed poll, no reply runs, but resolves that have waited too long
    // must still be dropped.
    if (entries.empty() || ::poll(entries.data(), entries.size(), 0) <= 0) {
        dropFinishedResolves();
        return;
    }

    // Operations ended by a reply stay alive (retired) until the last reply of this round returned.
    ++m_dispatchDepth;
    for (std::size_t index = 0; index < entries.size(); ++index) {
        // poll reports POLLHUP and POLLERR without being asked, and processing the operation then
        // lets it notice the broken connection. An earlier reply in this round may have ended this
        // operation, so retired ones are skipped.
        if ((entries[index].revents & (POLLIN | POLLHUP | POLLERR)) == 0 || isRetired(sources[index].operation))
            continue;
        static_cast<void>(sources[index].operation->processResult(0)); // errors surface in the replies
    }
    // The clean-up comes after the loop because it erases entries that the snapshot points to, and
    // before the depth drops so that its operations are freed with the other retired ones.
    dropFinishedResolves();
    withdrawFailedRegistrations();
    if (--m_dispatchDepth == 0)
        m_retired.clear();
}

void PBonjourManager::dropFinishedResolves()
{
    // A resolve ends with its answer, or unanswered after the wait any single answer may take.
    const auto oldest = std::chrono::steady_clock::now() - std::chrono::milliseconds(kReplyWaitMs);
    for (auto entry = m_pendingResolves.begin(); entry != m_pendingResolves.end();) {
        // With a wait of 1000 ms, a resolve started at 5.0 s is dropped by the first pass after
        // 6.0 s. A service that was found but did not answer by then is not reported.
        if (entry->answered || entry->started < oldest) {
            retire(std::move(entry->operation));
            entry = m_pendingResolves.erase(entry);
        } else {
            ++entry;
        }
    }
}
