/*
 * Holds two process-wide pointers in one shared state object, which the setters fill and the
 * getters read by atomic load, with no lock and no reference taken. When no state object is
 * available, a store is dropped and a read gives null.
 */
#include "plugin/HostServices.h"

#include "core/base/Singleton.h"

#include <atomic>

namespace RemoteVUX {

namespace {

struct HostServicesState {
    // Each pointer is atomic by itself, so a reader that needs both can find one set and the other
    // null.
    std::atomic<IHostClasses*> classes = nullptr;
    std::atomic<IUpdateHandler*> updateHandler = nullptr;
};

std::atomic<HostServicesState*> s_state = nullptr;

HostServicesState* state()
{
    return processObject(s_state);
}

} // namespace

IHostClasses* hostClasses()
{
    HostServicesState* services = state();
    return services ? services->classes.load() : nullptr;
}

IUpdateHandler* hostUpdateHandler()
{
    HostServicesState* services = state();
    return services ? services->updateHandler.load() : nullptr;
}

void setHostClasses(IHostClasses* classes)
{
    if (HostServicesState* services = state())
        services->classes.store(classes);
}

void setHostUpdateHandler(IUpdateHandler* handler)
{
    if (HostServicesState* services = state())
        services->updateHandler.store(handler);
}

} // namespace RemoteVUX
