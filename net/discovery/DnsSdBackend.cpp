#include "net/discovery/DnsSdBackend.h"

#include "net/discovery/AvahiDnsSd.h"

#include <atomic>

namespace Net {

namespace {

std::atomic<DnsSdBackend*> s_installed = nullptr;

} // namespace

DnsSdBackend& DnsSdBackend::current()
{
    if (DnsSdBackend* installed = s_installed.load())
        return *installed;
    static AvahiDnsSd system;
    return system;
}

void DnsSdBackend::install(DnsSdBackend* backend)
{
    s_installed = backend;
}

} // namespace Net
