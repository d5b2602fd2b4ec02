#include "remote/interfaces/HostInterfaces.h"

#define REMOTE_VUX_ENTER_STUB(Name, word1, word2, word3, word4) Remote::enterStubClass<Name##Stub>(list);

void RemoteVUX::enterTransportStubs(Remote::StubFactory::StubClassList& list)
{
    REMOTE_VUX_TRANSPORT_GROUP(REMOTE_VUX_ENTER_STUB)
}

void RemoteVUX::enterLoginStubs(Remote::StubFactory::StubClassList& list)
{
    Remote::enterStubClass<IDuvEVIStub>(list);
}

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
    REMOTE_VUX_PROJECT_EDIT_GROUP(REMOTE_VUX_ENTER_STUB)
}

void RemoteVUX::enterProjectObjectStubs(Remote::StubFactory::StubClassList& list)
{
    REMOTE_VUX_PROJECT_OBJECT_GROUP(REMOTE_VUX_ENTER_STUB)
}

void RemoteVUX::enterDeviceStubs(Remote::StubFactory::StubClassList& list)
{
    Remote::enterStubClass<IDeviceListStub>(list);
    Remote::enterStubClass<IDevice2Stub>(list);
}

void RemoteVUX::enterUpdateHandlerStubs(Remote::StubFactory::StubClassList& list)
{
    Remote::enterStubClass<IRemoteUpdateHandlerStub>(list);
    Remote::enterStubClass<IRemoteDependentStub>(list);
    REMOTE_VUX_VALUE_UPDATE_HANDLER(REMOTE_VUX_ENTER_STUB)
}

#undef REMOTE_VUX_ENTER_STUB
