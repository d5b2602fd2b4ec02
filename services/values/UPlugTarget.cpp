/*
 * Passes value changes and edit brackets on to a single receiver. update reports a changed UValue
 * with its tag, while handleMessage turns "BeginEdit" and "EndEdit" into listener calls if the
 * receiver offers that interface. Without a receiver both do nothing, though the edit messages
 * still count as handled.
 */
#include "services/values/UPlugTarget.h"

#include "objects/IMessage2.h"
#include "objects/IValueChangeReceiver.h"
#include "objects/IValueEditListener.h"
#include "services/values/UValue.h"

const MetaClass UPlugTarget::kMetaClass("UPlugTarget", &createCmObject<UPlugTarget>, nullptr, &CmObject::kMetaClass);

UPlugTarget::UPlugTarget(IValueChangeReceiver* receiver)
    : m_receiver(receiver)
{ }

ResultCode UPlugTarget::queryInterface(const TUID& iid, void** object)
{
    // The receiver answers first, so its own interfaces win over those of this object. Success
    // with a null object counts as no answer.
    if (m_receiver && m_receiver->queryInterface(iid, object) == kResultOk && *object)
        return kResultOk;
    if (answerQuery<IMessageReceiver>(this, iid, object))
        return kResultOk;
    return CmObject::queryInterface(iid, object);
}

std::int32_t UPlugTarget::receiveMessage(IMessage2* message)
{
    return message && message->isMessageID("IsPlugTarget") ? 1 : 0;
}

void UPlugTarget::update(CmObject* changed, std::int32_t)
{
    // The type test must come before the static_cast below, which checks nothing itself.
    if (!m_receiver || !changed || !changed->isTypeOf("UValue"))
        return;
    auto* value = static_cast<UValue*>(changed);
    m_receiver->valueChanged(value->asInterface(), value->getTag());
}

bool UPlugTarget::handleMessage(IMessage2& message)
{
    const bool begin = message.isMessageID("BeginEdit");
    if (!begin && !message.isMessageID("EndEdit"))
        return false;
    auto* value = castObject<UValue>(message.getUnknown("Value"));
    if (!value || !m_receiver)
        return true;
    if (IPtr<IValueEditListener> listener = queryAs<IValueEditListener>(m_receiver)) {
        if (begin)
            listener->beginEdit(value->asInterface());
        else
            listener->endEdit(value->asInterface());
    }
    return true;
}

IPtr<CmObject> UPlugTarget::clone() const
{
    // The clone reports to the same receiver, not to a copy of it.
    return makeObject<UPlugTarget>(m_receiver);
}
