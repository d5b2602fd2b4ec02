/*
 * Supplies the plain defaults that a concrete binding builds on: a locked store of named texts, a
 * port that reaches nobody, and a handler that only remembers its listener. create picks the
 * binding class. The base start and stop just set and clear the listener pointer, while send and
 * openConnection answer that there is no peer.
 */
#include "remote/bindings/ProtocolHandler.h"

#include "core/base/ClassFactory.h"
#include "remote/bindings/HttpBinding.h"
#include "remote/streams/Connection.h"

const MetaClass Remote::ProtocolPort::kMetaClass("ProtocolPort", nullptr, nullptr, &CmObject::kMetaClass);
const MetaClass Remote::ProtocolHandler::kMetaClass(
    "ProtocolHandler", &createCmObject<Remote::ProtocolHandler>, nullptr, &CmObject::kMetaClass);

void Remote::TextAttributes::set(const char* name, std::string value)
{
    std::lock_guard locked(m_lock);
    m_values[name] = std::move(value);
}

// Copies the text under the lock, so a later set cannot change what the caller holds. An absent
// name and a stored empty text look alike here; has tells them apart.
std::string Remote::TextAttributes::get(const char* name) const
{
    std::lock_guard locked(m_lock);
    auto found = m_values.find(name);
    return found == m_values.end() ? std::string() : found->second;
}

bool Remote::TextAttributes::has(const char* name) const
{
    std::lock_guard locked(m_lock);
    return m_values.count(name) > 0;
}

Remote::DispatchResult Remote::ProtocolPort::send(
    FStream& /*request*/, FStream& /*reply*/, bool /*replyWanted*/, std::int32_t /*timeoutMs*/)
{
    return kDispatchNoObject;
}

IPtr<Remote::ProtocolHandler> Remote::ProtocolHandler::create(const char* className)
{
    // The default binding is made without the class factory, so it does not depend on a registered
    // name.
    if (!className || !*className)
        return makeObject<HttpBinding>();
    ClassFactory* factory = ClassFactory::instance(true);
    if (!factory)
        return {};
    IPtr<FUnknown> made = factory->createByName(className);
    // Anything else that was made goes with `made`.
    return IPtr<ProtocolHandler>(castObject<ProtocolHandler>(made.get()));
}

bool Remote::ProtocolHandler::start(IProtocolListener* listener)
{
    setListener(listener);
    return true;
}

void Remote::ProtocolHandler::stop()
{
    setListener(nullptr);
}

void Remote::ProtocolHandler::abortCall(ProtocolPort* port)
{
    if (port)
        port->close();
}

IPtr<Remote::Connection> Remote::ProtocolHandler::openConnection(
    Object* /*object*/, ConnectionDescription* /*description*/)
{
    return {};
}

IPtr<CmObject> Remote::ProtocolHandler::clone() const
{
    // The copy borrows the same listener, but its start has not run.
    auto copy = makeObject<ProtocolHandler>();
    copy->setListener(getListener());
    return copy;
}
