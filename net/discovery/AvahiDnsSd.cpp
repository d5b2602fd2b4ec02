/*
 * Runs registrations, browses and resolves through the C interface of dns_sd.h, each as an
 * operation object that owns the library's handle and the caller's reply function. Starting one
 * passes the object's own address as the callback context. Later processResult waits on the
 * handle's socket and lets the library read the reply and call the matching callback, which finds
 * the object through that address and calls its reply function. The object must therefore stay at
 * one heap address while it runs; moving the unique_ptr does not change that.
 */
#include "net/discovery/AvahiDnsSd.h"

#include <dlfcn.h>
#include <dns_sd.h>
#include <poll.h>

#include <cerrno>
#include <cstdlib>

namespace Net {

namespace {

// One DNSServiceRef with the reply function its callback hands on to.
template <typename Reply> class AvahiOperation : public DnsSdOperation {
public:
    explicit AvahiOperation(Reply reply)
        : m_reply(std::move(reply))
    { }
    ~AvahiOperation() override
    {
        // The handle is null when the start failed. Deallocating it ends the operation at the
        // library and closes its socket.
        if (m_ref)
            DNSServiceRefDeallocate(m_ref);
    }

    [[nodiscard]] int getSocket() const override { return m_ref ? DNSServiceRefSockFD(m_ref) : -1; }

    [[nodiscard]] std::int32_t processResult(std::int32_t timeoutMs) override
    {
        // The library's own call blocks until a reply comes; the poll bounds that wait.
        pollfd entry { getSocket(), POLLIN, 0 };
        // poll ignores a negative descriptor and would just wait out the time, so a missing handle
        // is answered at once.
        if (entry.fd < 0)
            return DnsSdBackend::kBadParam;
        int ready = 0;
        // A signal that interrupts the wait does not count as a time-out: the poll starts again
        // with the full timeoutMs.
        do
            ready = ::poll(&entry, 1, timeoutMs);
        while (ready < 0 && errno == EINTR);
        // A poll that fails for another reason is answered like one that ran out.
        if (ready <= 0)
            return DnsSdBackend::kTimeout;
        // Runs the callback before it returns. The result tells whether the library could process
        // the reply; an error of the service itself reaches the reply function as its argument.
        return DNSServiceProcessResult(m_ref);
    }

    // The library writes the new handle through this address when an operation starts.
    DNSServiceRef* ref() { return &m_ref; }
    const Reply& reply() const { return m_reply; }

private:
    DNSServiceRef m_ref = nullptr;
    Reply m_reply;
};

using RegisterOperation = AvahiOperation<DnsSdBackend::RegisterReply>;
using BrowseOperation = AvahiOperation<DnsSdBackend::BrowseReply>;
using ResolveOperation = AvahiOperation<DnsSdBackend::ResolveReply>;

// The context must be cast to the very type whose pointer was passed at the start, here
// RegisterOperation; the other two callbacks follow the same rule.
void onRegistered(DNSServiceRef, DNSServiceFlags, DNSServiceErrorType error, const char* name,
    const char* registrationType, const char* domain, void* context)
{
    static_cast<RegisterOperation*>(context)->reply()(error, name, registrationType, domain);
}

void onBrowsed(DNSServiceRef, DNSServiceFlags flags, uint32_t interfaceIndex, DNSServiceErrorType error,
    const char* name, const char* registrationType, const char* domain, void* context)
{
    static_cast<BrowseOperation*>(context)->reply()(flags, interfaceIndex, error, name, registrationType, domain);
}

void onResolved(DNSServiceRef, DNSServiceFlags, uint32_t, DNSServiceErrorType error, const char*,
    const char* hostTarget, uint16_t portNetworkOrder, uint16_t textLength, const unsigned char* text, void* context)
{
    // A null text gives an empty span whatever length came with it. The port is passed on in
    // network byte order.
    static_cast<ResolveOperation*>(context)->reply()(
        error, hostTarget, portNetworkOrder, std::span<const std::uint8_t>(text, text ? textLength : 0));
}

template <typename Operation>
std::int32_t keepStarted(
    std::int32_t error, std::unique_ptr<Operation>& operation, std::unique_ptr<DnsSdOperation>& started)
{
    // Ownership moves to the caller only on success. After an error the operation stays in the
    // starting method's local pointer and is destroyed when that method returns.
    if (error == kDNSServiceErr_NoError)
        started = std::move(operation);
    return error;
}

} // namespace

// The last argument of setenv, 0, leaves a setting that is already in the environment. RTLD_NOLOAD
// finds the bus library only if it is loaded already and RTLD_NODELETE pins it, so the dlclose
// merely gives back the handle.
AvahiDnsSd::AvahiDnsSd()
{
    // The compatibility library warns on every use unless told that the program knows.
    ::setenv("AVAHI_COMPAT_NOWARN", "1", 0);
    // The message-bus library under the daemon's client library keeps process-wide state that it
    // never frees and cannot be unloaded safely: once used it stays loaded, also after the module
    // that brought it in is unloaded.
    if (void* bus = ::dlopen("libdbus-1.so.3", RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE))
        ::dlclose(bus);
}

std::int32_t AvahiDnsSd::registerService(
    const Registration& registration, RegisterReply reply, std::unique_ptr<DnsSdOperation>& started)
{
    auto operation = std::make_unique<RegisterOperation>(std::move(reply));
    // The second 0 is the interface index and means every interface; the null host stands for this
    // machine's own name.
    const auto error = DNSServiceRegister(operation->ref(), 0, 0, registration.name, registration.registrationType,
        registration.domain, nullptr, registration.portNetworkOrder,
        static_cast<uint16_t>(registration.textRecord.size()), registration.textRecord.data(), &onRegistered,
        operation.get());
    return keepStarted(error, operation, started);
}

std::int32_t AvahiDnsSd::browse(
    const char* registrationType, const char* domain, BrowseReply reply, std::unique_ptr<DnsSdOperation>& started)
{
    // Made before the library call, which needs the address for its handle and the context
    // pointer.
    auto operation = std::make_unique<BrowseOperation>(std::move(reply));
    const auto error = DNSServiceBrowse(operation->ref(), 0, 0, registrationType, domain, &onBrowsed, operation.get());
    return keepStarted(error, operation, started);
}

std::int32_t AvahiDnsSd::resolve(std::uint32_t interfaceIndex, const char* name, const char* registrationType,
    const char* domain, ResolveReply reply, std::unique_ptr<DnsSdOperation>& started)
{
    auto operation = std::make_unique<ResolveOperation>(std::move(reply));
    const auto error = DNSServiceResolve(
        operation->ref(), 0, interfaceIndex, name, registrationType, domain, &onResolved, operation.get());
    return keepStarted(error, operation, started);
}

} // namespace Net
