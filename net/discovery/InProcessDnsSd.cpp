/*
 * Plays the DNS-SD daemon within the process: registered services and running browses stand in
 * lists, and a service that comes or goes is matched against the browses. Replies do not run
 * during the call that starts an operation; they are queued in the operation they are meant for,
 * and processResult runs one at a time. Back end and operations point at each other. A destroyed
 * operation calls forget, which removes its entries and announces its service as gone, while a
 * destroyed back end detaches the operations that are left.
 */
#include "net/discovery/InProcessDnsSd.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <functional>

namespace Net {

namespace {

constexpr std::uint32_t kInterfaceIndex = 1;

// Null and empty both become "local.", so a service registered without a domain matches a browse
// that names it.
std::string domainOrLocal(const char* domain)
{
    return domain && *domain ? domain : "local.";
}

std::string textOf(const char* text)
{
    // Building a std::string from a null pointer is undefined, hence the test.
    return text ? text : "";
}

} // namespace

// A queue of replies behind a pipe that holds one byte per waiting reply.
class InProcessOperation : public DnsSdOperation {
public:
    explicit InProcessOperation(InProcessDnsSd* backend)
        : m_backend(backend)
    {
        // Non-blocking ends keep a read without a waiting byte, or a write to a full pipe, from
        // stalling the thread. If no pipe can be made, isUsable is false and the starting method
        // answers kUnknown.
        if (::pipe2(m_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
            m_pipe[0] = m_pipe[1] = -1;
        m_backend->m_operations.push_back(this);
    }
    ~InProcessOperation() override
    {
        // The pointer is null once the back end has gone first (see detach).
        if (m_backend)
            m_backend->forget(this);
        for (const int descriptor : m_pipe)
            if (descriptor != -1)
                ::close(descriptor);
    }

    [[nodiscard]] bool isUsable() const { return m_pipe[0] != -1; }
    [[nodiscard]] int getSocket() const override { return m_pipe[0]; }

    [[nodiscard]] std::int32_t processResult(std::int32_t timeoutMs) override
    {
        pollfd entry { m_pipe[0], POLLIN, 0 };
        int ready = 0;
        do
            ready = ::poll(&entry, 1, timeoutMs);
        while (ready < 0 && errno == EINTR);
        char byte = 0;
        // Takes one byte for the one reply run below, so the pipe stays readable while more
        // replies wait. The order matters: nothing is read unless the poll reported something.
        if (ready <= 0 || ::read(m_pipe[0], &byte, 1) != 1 || m_replies.empty())
            return DnsSdBackend::kTimeout;
        // Moved out and removed before it runs, so a reply function that leads to more queueing
        // finds the deque in order and its own entry gone.
        auto reply = std::move(m_replies.front());
        m_replies.pop_front();
        reply();
        return DnsSdBackend::kNoError;
    }

    void queue(std::function<void()> reply)
    {
        // Stored before the byte is written, so a readable pipe has its reply ready.
        m_replies.push_back(std::move(reply));
        const char byte = 1;
        static_cast<void>(::write(m_pipe[1], &byte, 1)); // a full pipe only delays the poll's news
    }

    void detach() { m_backend = nullptr; }

private:
    InProcessDnsSd* m_backend;
    int m_pipe[2] { -1, -1 };
    std::deque<std::function<void()>> m_replies;
};

InProcessDnsSd::~InProcessDnsSd()
{
    // Callers own the operations and may keep them longer than the back end. Replies already
    // queued can still run then, because they hold copies of what they need.
    for (InProcessOperation* operation : m_operations)
        operation->detach();
}

std::vector<InProcessDnsSd::Published> InProcessDnsSd::getPublished() const
{
    std::vector<Published> published;
    for (const Service& service : m_services)
        published.push_back(service.published);
    return published;
}

std::string InProcessDnsSd::uniqueName(
    const std::string& name, const std::string& type, const std::string& domain) const
{
    // A name is taken only within the same type and domain; the same name under another type stays
    // free.
    const auto taken = [&](const std::string& candidate) {
        return std::any_of(m_services.begin(), m_services.end(), [&](const Service& service) {
            return service.published.name == candidate && service.published.registrationType == type
                && service.published.domain == domain;
        });
    };
    std::string candidate = name.empty() ? m_hostName : name;
    // Counts up from 2 until a name is free: with "Studio" and "Studio (2)" registered, the next
    // "Studio" becomes "Studio (3)".
    for (int suffix = 2; taken(candidate); ++suffix)
        candidate = name + " (" + std::to_string(suffix) + ")";
    return candidate;
}

void InProcessDnsSd::announce(const Service& service, std::uint32_t flags)
{
    for (Browse& browse : m_browses) {
        if (browse.registrationType != service.published.registrationType || browse.domain != service.published.domain)
            continue;
        // The reply function and the service are copied into the closure, because it runs later,
        // when the browse or the service may have left the lists.
        browse.owner->queue([reply = browse.reply, flags, published = service.published] {
            reply(flags, kInterfaceIndex, kNoError, published.name.c_str(), published.registrationType.c_str(),
                published.domain.c_str());
        });
    }
}

void InProcessDnsSd::forget(InProcessOperation* operation)
{
    std::erase(m_operations, operation);
    // The operation's browses go first, so the announcement below cannot queue a reply into an
    // operation that is being destroyed.
    std::erase_if(m_browses, [operation](const Browse& browse) { return browse.owner == operation; });
    const auto service = std::find_if(
        m_services.begin(), m_services.end(), [operation](const Service& entry) { return entry.owner == operation; });
    if (service != m_services.end()) {
        // Copied before the erase, which invalidates the entry, and announced after it. Flags of 0
        // lack kFlagAdd and so mean that the service went away.
        const Service gone = *service;
        m_services.erase(service);
        announce(gone, 0);
    }
}

std::int32_t InProcessDnsSd::registerService(
    const Registration& registration, RegisterReply reply, std::unique_ptr<DnsSdOperation>& started)
{
    // Behaves like a machine without a daemon: an error at once, with nothing started.
    if (!m_available)
        return kUnknown;
    auto operation = std::make_unique<InProcessOperation>(this);
    if (!operation->isUsable())
        return kUnknown;
    Published published;
    published.registrationType = textOf(registration.registrationType);
    published.domain = domainOrLocal(registration.domain);
    // Comes after type and domain, since uniqueName compares all three.
    published.name = uniqueName(textOf(registration.name), published.registrationType, published.domain);
    published.portNetworkOrder = registration.portNetworkOrder;
    published.textRecord.assign(registration.textRecord.begin(), registration.textRecord.end());
    // The owner pointer is how forget finds this entry; it stays valid when the unique_ptr is
    // moved to the caller.
    m_services.push_back({ published, operation.get() });
    // Tells the registering party the final name, which may have gained a suffix.
    operation->queue([reply = std::move(reply), published] {
        reply(kNoError, published.name.c_str(), published.registrationType.c_str(), published.domain.c_str());
    });
    // Reaches the browses that run now; a later browse finds the service in the list by itself.
    announce(m_services.back(), kFlagAdd);
    started = std::move(operation);
    return kNoError;
}

std::int32_t InProcessDnsSd::browse(
    const char* registrationType, const char* domain, BrowseReply reply, std::unique_ptr<DnsSdOperation>& started)
{
    if (!m_available)
        return kUnknown;
    auto operation = std::make_unique<InProcessOperation>(this);
    if (!operation->isUsable())
        return kUnknown;
    m_browses.push_back({ textOf(registrationType), domainOrLocal(domain), std::move(reply), operation.get() });
    const Browse& browse = m_browses.back();
    // Services registered before the browse are queued as appeared right away; later ones arrive
    // through announce.
    for (const Service& service : m_services)
        if (service.published.registrationType == browse.registrationType && service.published.domain == browse.domain)
            operation->queue([reply = browse.reply, published = service.published] {
                reply(kFlagAdd, kInterfaceIndex, kNoError, published.name.c_str(), published.registrationType.c_str(),
                    published.domain.c_str());
            });
    started = std::move(operation);
    return kNoError;
}

std::int32_t InProcessDnsSd::resolve(std::uint32_t, const char* name, const char* registrationType, const char* domain,
    ResolveReply reply, std::unique_ptr<DnsSdOperation>& started)
{
    if (!m_available)
        return kUnknown;
    auto operation = std::make_unique<InProcessOperation>(this);
    if (!operation->isUsable())
        return kUnknown;
    const std::string wantedDomain = domainOrLocal(domain);
    const auto service = std::find_if(m_services.begin(), m_services.end(), [&](const Service& entry) {
        return entry.published.name == textOf(name) && entry.published.registrationType == textOf(registrationType)
            && entry.published.domain == wantedDomain;
    });
    // An unknown service gets no answer, as from a daemon: the caller's wait runs out.
    if (service != m_services.end())
        operation->queue([reply = std::move(reply), host = m_hostName, published = service->published] {
            reply(kNoError, host.c_str(), published.portNetworkOrder, published.textRecord);
        });
    started = std::move(operation);
    return kNoError;
}

} // namespace Net
