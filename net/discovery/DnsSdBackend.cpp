/*
 * Picks the DNS-SD back end for the process: an installed one comes first, else the system's,
 * which processObject supplies through s_system.
 */
#include "net/discovery/DnsSdBackend.h"

#include "core/base/Singleton.h"
#include "net/discovery/AvahiDnsSd.h"

#include <atomic>
#include <cassert>

namespace Net {

namespace {

std::atomic<DnsSdBackend*> s_installed = nullptr;
std::atomic<AvahiDnsSd*> s_system = nullptr;

} // namespace

DnsSdBackend& DnsSdBackend::current()
{
    if (DnsSdBackend* installed = s_installed.load())
        return *installed;
    return system();
}

DnsSdBackend& DnsSdBackend::system()
{
    AvahiDnsSd* system = processObject(s_system);
    assert(system && "the DNS-SD back end is gone once the module unloaded");
    return *system;
}

void DnsSdBackend::install(DnsSdBackend* backend)
{
    // Only the pointer changes; a back end installed before is not deleted.
    s_installed = backend;
}

} // namespace Net
