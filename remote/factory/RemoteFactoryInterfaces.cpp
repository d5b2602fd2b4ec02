/*
 * Adds the client proxies of these interfaces to a stub class list, the stream client in its own
 * group.
 */
#include "remote/factory/RemoteFactoryInterfaces.h"

void Remote::enterRemoteFactoryStubs(StubFactory::StubClassList& list)
{
    enterStubClass<IRemoteFactoryStub>(list);
    enterStubClass<IRemoteSystemInfoStub>(list);
    enterStubClass<ITestMeStub>(list);
}

void Remote::enterStreamClientStubs(StubFactory::StubClassList& list)
{
    enterStubClass<IStreamClientStub>(list);
}
