/*
 * Routes calls made through a remote object's proxies to its node: a proxy passes its message to
 * invoke, which finds the node and forwards the message with the object's reference. Proxies are
 * held counted but point back uncounted, so destruction has to cut that link.
 */
#include "remote/stubs/ObjectStub.h"

#include "core/base/IUpdateHandler.h"

const MetaClass Remote::ObjectStub::kMetaClass(
    "ObjectStub", &createCmObject<Remote::ObjectStub>, nullptr, &Remote::Object::kMetaClass);

Remote::ObjectStub::ObjectStub()
    : Object(nullptr)
{ }

Remote::ObjectStub::~ObjectStub()
{
    changed(IDependent::kMessageDestroyed);
    if (IUpdateHandler* handler = globalUpdateHandler.load())
        static_cast<void>(handler->removeDependent(static_cast<CmObject*>(this), nullptr)); // none may be left
    // Clients may hold proxies longer than this object lives; left attached, their next call would
    // reach a destroyed owner.
    for (const IPtr<InterfaceStub>& stub : m_stubs)
        stub->detach();
    m_node = nullptr;
    m_stubs.clear();
}

void Remote::ObjectStub::addInterfaceStub(InterfaceStub* stub)
{
    if (!stub)
        return;
    IPtr<InterfaceStub> held = adopt(stub);
    held->attach(this);
    m_stubs.push_back(std::move(held));
}

ResultCode Remote::ObjectStub::queryInterface(const TUID& iid, void** object)
{
    for (const IPtr<InterfaceStub>& stub : m_stubs)
        if (iidEqual(stub->getInterfaceID(), iid)) {
            static_cast<CmObject*>(stub.get())->addRef();
            *object = stub->getInterface();
            return kResultOk;
        }
    return Object::queryInterface(iid, object);
}

IPtr<Remote::Node> Remote::ObjectStub::node()
{
    std::lock_guard locked(m_nodeLock);
    // Only a successful lookup is kept; after a null result the next call searches again.
    if (!m_node)
        m_node = findConnectedNode(getReference().getNodeID());
    return m_node;
}

Remote::DispatchResult Remote::ObjectStub::invoke(DispatchMessage& message)
{
    // The local reference keeps the node alive during the call, which runs after m_nodeLock is
    // released.
    IPtr<Node> target = node();
    if (!target || target->isDisconnected()) {
        changed(IDependent::kMessageWillDestroy);
        return kDispatchNodeUnreachable;
    }
    return target->invoke(getReference(), message);
}
