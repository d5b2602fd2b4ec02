/*
 * Holds the compile-time table that fixes the order in which interface groups enter the stub
 * registry, and hands it out as a read-only view. StubFactory::getStubClasses walks that view from
 * front to back, so moving an entry moves its interfaces in the registry.
 */
#include "remote/stubs/StubGroups.h"

#include "remote/factory/RemoteFactoryInterfaces.h"
#include "remote/interfaces/HostInterfaces.h"

#include <array>

namespace {
// The registry order. Peers see it in every type info this node builds: a group keeps its place.
constexpr std::array kStubGroups {
    Remote::StubGroup { "itransportdevice", &RemoteVUX::enterTransportStubs },
    Remote::StubGroup { "iduvevi", &RemoteVUX::enterLoginStubs },
    Remote::StubGroup { "ivalue", &RemoteVUX::enterValueStubs },
    Remote::StubGroup { "iarrangerdevice", &RemoteVUX::enterArrangerStubs },
    Remote::StubGroup { "icommand", &RemoteVUX::enterCommandStubs },
    Remote::StubGroup { "iprojectinfo", &RemoteVUX::enterProjectInfoStubs },
    Remote::StubGroup { "iprojectedit", &RemoteVUX::enterProjectEditStubs },
    Remote::StubGroup { "iprojectobject", &RemoteVUX::enterProjectObjectStubs },
    Remote::StubGroup { "idevice", &RemoteVUX::enterDeviceStubs },
    Remote::StubGroup { "iupdatehandler", &RemoteVUX::enterUpdateHandlerStubs },
    Remote::StubGroup { "iremotefactory", &Remote::enterRemoteFactoryStubs },
    Remote::StubGroup { "istreamclient", &Remote::enterStreamClientStubs },
};
} // namespace

std::span<const Remote::StubGroup> Remote::stubGroups()
{
    // The span points into an array with static storage, so it stays valid after the return.
    return kStubGroups;
}
