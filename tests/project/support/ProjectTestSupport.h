#pragma once

#include "host/HostProjectObjects.h"
#include "objects/CmString.h"
#include "objects/CmVariant.h"
#include "project/objects/IProjectContextImpl.h"
#include "project/objects/IProjectObjectImpl.h"
#include "remote/dispatch/DispatchMessage.h"
#include "remote/objects/TypeInfo.h"
#include "remote/stubs/ObjectStub.h"
#include "remote/stubs/StubFactory.h"
#include "tests/remote/support/RemoteTestSupport.h"

#include <string>
#include <vector>

// Calls as the wire decoders hand them to a skeleton: numbers as int64 or double values, texts
// as owned CmString objects, references resolved to the object itself (owned by the value).
namespace ProjectTest {

inline IPtr<CmVariant> number(std::int64_t value)
{
    return makeObject<CmVariant>(value);
}

inline IPtr<CmVariant> real(double value)
{
    return makeObject<CmVariant>(value);
}

inline IPtr<CmVariant> text(const char* value)
{
    auto variant = makeObject<CmVariant>();
    variant->setObject(static_cast<CmObject*>(makeObject<CmString>(value).take()));
    variant->setOwned(true);
    return variant;
}

// A resolved reference: the value holds its own reference to the object.
inline IPtr<CmVariant> object(CmObject* target)
{
    auto variant = makeObject<CmVariant>();
    if (target) {
        target->addRef();
        variant->setObject(target);
        variant->setOwned(true);
    }
    return variant;
}

// A reference that resolved to nothing.
inline IPtr<CmVariant> none()
{
    return makeObject<CmVariant>();
}

inline IPtr<Remote::DispatchMessage> call(
    const FUID& iid, std::int32_t method, std::vector<IPtr<CmVariant>> arguments = {})
{
    auto message = makeObject<Remote::DispatchMessage>();
    message->setInterfaceID(iid);
    message->setDispatchID(method);
    message->setFlags(Remote::DispatchMessage::kReplyWanted);
    for (IPtr<CmVariant>& argument : arguments)
        message->addArgument(argument.take(), false);
    return message;
}

// The text of a returned CmString; "<null>" when the reply holds none.
inline std::string textOf(Remote::DispatchMessage& message)
{
    CmVariant* value = message.peekReturnValue();
    auto* returned = value ? castObject<CmString>(value->getObject()) : nullptr;
    if (!returned)
        return "<null>";
    String copy(static_cast<const String&>(*returned));
    return copy.convertTo8Bit() && copy.text8() ? std::string(copy.text8()) : std::string("<unreadable>");
}

template <typename T> T* returned(Remote::DispatchMessage& message)
{
    CmVariant* value = message.peekReturnValue();
    return value ? castObject<T>(value->getObject()) : nullptr;
}

// A host object held by the test.
inline HostRef<HostProjectObject> hostObject()
{
    return HostRef<HostProjectObject>::adopt(new HostProjectObject);
}

inline HostRef<HostProjectContext> hostContext(HostProjectObject* object, double offset)
{
    return HostRef<HostProjectContext>::adopt(new HostProjectContext(object, nullptr, offset));
}

// A client's proxy of an object of another node that answers the interface.
inline IPtr<Remote::ObjectStub> clientProxy(const FUID& iid)
{
    auto typeInfo = makeObject<Remote::TypeInfo>();
    typeInfo->addInterface(iid);
    const Remote::Reference reference(
        RemoteTest::newNodeID(), CmUID(0x0C11E470, 0x1, 0x2, 0x3), "client object", typeInfo.get());
    return Remote::StubFactory::createObjectStub(*Remote::StubFactory::getStubClasses(), reference);
}

} // namespace ProjectTest
