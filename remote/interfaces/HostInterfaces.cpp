/*
 * Fills the stub registry with the proxy classes of the host interfaces, one group per function.
 * Each function appends to the list its caller hands in and keeps nothing itself. Proxies for the
 * interfaces that clients implement are entered too, because the host calls those clients back
 * through them.
 */
#include "remote/interfaces/HostInterfaces.h"

// The slave and display proxies stand for client objects that reach this node through addSlave and
// addDisplay.
void RemoteVUX::enterTransportStubs(Remote::StubFactory::StubClassList& list)
{
    Remote::enterStubClass<ITransportDeviceStub>(list);
    Remote::enterStubClass<ITransportSlaveStub>(list);
    Remote::enterStubClass<ITransportDisplayStub>(list);
}

void RemoteVUX::enterLoginStubs(Remote::StubFactory::StubClassList& list)
{
    Remote::enterStubClass<IDuvEVIStub>(list);
}

// IRemoteValueUpdateStub is the proxy for the object a client passes to IValue2::setUpdateTarget.
void RemoteVUX::enterValueStubs(Remote::StubFactory::StubClassList& list)
{
    Remote::enterStubClass<IValue2Stub>(list);
    Remote::enterStubClass<IRemoteValueUpdateStub>(list);
}

void RemoteVUX::enterArrangerStubs(Remote::StubFactory::StubClassList& list)
{
    Remote::enterStubClass<IArrangerDeviceStub>(list);
    Remote::enterStubClass<IArrangerSlaveStub>(list);
}

void RemoteVUX::enterCommandStubs(Remote::StubFactory::StubClassList& list)
{
    Remote::enterStubClass<IActionManagerStub>(list);
}

void RemoteVUX::enterProjectInfoStubs(Remote::StubFactory::StubClassList& list)
{
    Remote::enterStubClass<IProjectInformationStub>(list);
    Remote::enterStubClass<IProjectStub>(list);
    Remote::enterStubClass<IProjectNotificationStub>(list);
}

void RemoteVUX::enterProjectEditStubs(Remote::StubFactory::StubClassList& list)
{
    Remote::enterStubClass<IProjectEditStub>(list);
}

// Covers what a project object's methods can hand out, the playback interfaces included. A new
// interface returned from this group needs its proxy entered here.
void RemoteVUX::enterProjectObjectStubs(Remote::StubFactory::StubClassList& list)
{
    Remote::enterStubClass<IProjectObjectStub>(list);
    Remote::enterStubClass<ITrackStub>(list);
    Remote::enterStubClass<ITempoObjectStub>(list);
    Remote::enterStubClass<ITempoTrackStub>(list);
    Remote::enterStubClass<IMarkerObjectStub>(list);
    Remote::enterStubClass<IMarkerTrackStub>(list);
    Remote::enterStubClass<IProjectContextStub>(list);
    Remote::enterStubClass<IProjectIteratorStub>(list);
    Remote::enterStubClass<IPlaybackObjectStub>(list);
    Remote::enterStubClass<IPlaybackIteratorStub>(list);
}

void RemoteVUX::enterDeviceStubs(Remote::StubFactory::StubClassList& list)
{
    Remote::enterStubClass<IDeviceListStub>(list);
    Remote::enterStubClass<IDevice2Stub>(list);
}

// Together these serve both ways of following: dependents that are called, and handlers that are
// polled.
void RemoteVUX::enterUpdateHandlerStubs(Remote::StubFactory::StubClassList& list)
{
    Remote::enterStubClass<IRemoteUpdateHandlerStub>(list);
    Remote::enterStubClass<IRemoteDependentStub>(list);
    Remote::enterStubClass<IRemoteValueUpdateHandlerStub>(list);
}
