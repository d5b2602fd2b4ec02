/*
 * Carries one method call and its answer: IDs, flags, arguments and a return value, the values
 * held as reference-counted variants. Copies share those variants, while a move empties the
 * source. Reading the return value also ties returned remote objects to the node that sent the
 * call, so the sender ID has to be set before that. Beside this, a process-wide holder gives each
 * thread a slot naming the message it now executes; CurrentScope fills the slot and later puts the
 * previous message back, so executions can nest.
 */
#include "remote/dispatch/DispatchMessage.h"

#include "core/base/Singleton.h"
#include "core/threads/FThreadLocal.h"
#include "objects/CmContainer.h"
#include "objects/IAttributeSet.h"
#include "remote/objects/Object.h"

#include <atomic>
#include <memory>

namespace {
constexpr const char* kIidName = "iid";
constexpr const char* kDispatchIdName = "dispatchID";
constexpr const char* kFlagsName = "flags";

// The per-thread slot of the message being executed.
struct CurrentMessageSlot {
    std::unique_ptr<FThreadLocal> slot = FThreadLocal::create();
};
std::atomic<CurrentMessageSlot*> s_currentSlot;

FThreadLocal* currentSlot()
{
    // Either the holder or its slot can be absent, so every user of this function checks for null.
    CurrentMessageSlot* holder = processObject(s_currentSlot);
    return holder ? holder->slot.get() : nullptr;
}

void bindToSender(CmObject* object, const CmUID& sender)
{
    // An owner set earlier is kept: an object already bound to one node stays with it when it is
    // returned to another.
    auto* remote = castObject<Remote::Object>(object);
    if (remote && !remote->getOwnerNode().isValid())
        remote->setOwnerNode(sender);
}
} // namespace

const MetaClass Remote::DispatchMessage::kMetaClass(
    "DispatchMessage", &createCmObject<Remote::DispatchMessage>, nullptr, &CmObject::kMetaClass);

Remote::DispatchMessage::DispatchMessage(const DispatchMessage& other)
    : CmObject()
{
    *this = other;
}

Remote::DispatchMessage& Remote::DispatchMessage::operator=(const DispatchMessage& other)
{
    if (&other == this)
        return *this;
    m_interfaceID.assign(other.m_interfaceID);
    m_senderNodeID.assign(other.m_senderNodeID);
    m_dispatchID = other.m_dispatchID;
    m_flags = other.m_flags;
    // Only references are copied, so a by-reference value written into one message's variant shows
    // in the other message too.
    m_arguments = other.m_arguments;
    m_returnValue = other.m_returnValue;
    return *this;
}

Remote::DispatchMessage::DispatchMessage(DispatchMessage&& other) noexcept
    : CmObject()
{
    *this = std::move(other);
}

Remote::DispatchMessage& Remote::DispatchMessage::operator=(DispatchMessage&& other) noexcept
{
    if (&other == this)
        return *this;
    m_interfaceID.assign(other.m_interfaceID);
    m_senderNodeID.assign(other.m_senderNodeID);
    m_dispatchID = other.m_dispatchID;
    m_flags = other.m_flags;
    m_arguments = std::move(other.m_arguments);
    // A moved-from vector has no guaranteed content; clearing it makes the source count 0
    // arguments. Its IDs, dispatch ID and flags stay as they were.
    other.m_arguments.clear();
    m_returnValue = std::move(other.m_returnValue);
    other.m_returnValue = nullptr;
    return *this;
}

void Remote::DispatchMessage::addArgument(CmVariant* value, bool byReference)
{
    IPtr<CmVariant> held = value ? adopt(value) : makeObject<CmVariant>();
    m_arguments.push_back(Argument { std::move(held), byReference });
}

const CmVariant& Remote::DispatchMessage::getArgument(std::int32_t index) const
{
    // With two arguments, indexes 0 and 1 pass, while -1 and 2 get the shared empty value.
    if (index < 0 || index >= countArguments())
        return m_noArgument;
    return *m_arguments[static_cast<std::size_t>(index)].value;
}

CmVariant* Remote::DispatchMessage::getArgumentForUpdate(std::int32_t index)
{
    if (index < 0 || index >= countArguments())
        return nullptr;
    return m_arguments[static_cast<std::size_t>(index)].value.get();
}

bool Remote::DispatchMessage::isByReference(std::int32_t index) const
{
    return index >= 0 && index < countArguments() && m_arguments[static_cast<std::size_t>(index)].byReference;
}

CmVariant& Remote::DispatchMessage::getReturnValue()
{
    if (!m_returnValue) {
        m_returnValue = makeObject<CmVariant>();
        return *m_returnValue;
    }
    CmObject* object = m_returnValue->getObject();
    if (auto* remote = castObject<Object>(object)) {
        bindToSender(remote, m_senderNodeID);
    } else if (auto* container = castObject<CmContainer>(object)) {
        // Only direct entries are bound; a container inside this one is not searched. Of three
        // remote objects where one has an owner, the other two get the sender, and a repeated call
        // changes nothing more.
        for (std::int32_t index = 0; index < container->count(); ++index)
            bindToSender(container->at(index), m_senderNodeID);
    }
    return *m_returnValue;
}

void Remote::DispatchMessage::setReturnValue(CmVariant* value, bool adoptValue)
{
    if (value == m_returnValue.get()) {
        if (adoptValue && value)
            value->release(); // the message already holds its own reference
        return;
    }
    m_returnValue = adoptValue ? adopt(value) : IPtr<CmVariant>(value);
}

bool Remote::DispatchMessage::storeAttributes(IAttributeSet& attributes) const
{
    return attributes.storeObject(kIidName, m_interfaceID) && attributes.setInt(kDispatchIdName, m_dispatchID, 0)
        && attributes.setInt(kFlagsName, m_flags, 0);
}

bool Remote::DispatchMessage::restoreAttributes(IAttributeSet& attributes)
{
    std::int64_t dispatchID = 0;
    std::int64_t flags = 0;
    // A false return can leave the message half restored: when the flags are missing, the
    // interface ID and dispatch ID are already overwritten.
    if (!attributes.restoreObject(kIidName, m_interfaceID) || !attributes.getInt(kDispatchIdName, dispatchID))
        return false;
    m_dispatchID = static_cast<std::int32_t>(dispatchID);
    if (!attributes.getInt(kFlagsName, flags))
        return false;
    m_flags = static_cast<std::int32_t>(flags);
    return true;
}

IPtr<CmObject> Remote::DispatchMessage::clone() const
{
    // The copy constructor shares the variants, so updating an argument through the clone also
    // changes the original's.
    return makeObject<DispatchMessage>(*this);
}

Remote::DispatchMessage* Remote::DispatchMessage::getCurrent()
{
    FThreadLocal* slot = currentSlot();
    return slot ? castObject<DispatchMessage>(slot->get()) : nullptr;
}

Remote::DispatchMessage::CurrentScope::CurrentScope(DispatchMessage& message)
    : m_message(message)
    , m_outer(getCurrent())
{
    FThreadLocal* slot = currentSlot();
    // The outer message was read in the initializer list, before this line replaces the slot's
    // content. A failed set leaves m_entered false, and the destructor then does nothing.
    m_entered = slot && slot->setObject(&message);
}

Remote::DispatchMessage::CurrentScope::~CurrentScope()
{
    FThreadLocal* slot = currentSlot();
    if (!m_entered || !slot || slot->get() != &m_message)
        return;
    // Restoring the outer message can fail only as setting this one could; then the slot is
    // cleared rather than left naming a message that may go away.
    if (!slot->setObject(m_outer.get()))
        static_cast<void>(slot->setObject(nullptr));
}
