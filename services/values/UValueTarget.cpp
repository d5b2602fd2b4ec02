#include "services/values/UValue.h"

#include "objects/IValueChangeReceiver.h"
#include "objects/IValueEditListener.h"
#include "services/messages/FMessage.h"
#include "services/values/UPlugTarget.h"

namespace {

// Hands the edit message straight to the target (not posted); the message holds no reference on
// the value. True when the target is a plug target, which passes edits on itself.
bool sendEditMessage(CmObject& target, UValue& value, const char* id)
{
    auto message = makeObject<FMessage>(id);
    message->setObject("Value", &value, Ownership::None);
    static_cast<void>(target.handleMessage(*message)); // a target that ignores edits is no failure
    return target.isTypeOf(UPlugTarget::kClassName);
}

} // namespace

void UValue::setTarget(CmObject* target, std::int32_t tag, bool owned)
{
    CmObject* previous = m_target;
    const bool ownedPrevious = hasFlag(kOwnsTarget);
    m_target = target;
    m_tag = tag;
    setFlag(kOwnsTarget, owned && target);
    if (previous && ownedPrevious)
        previous->release();
}

void UValue::setReceiver(IValueChangeReceiver* receiver, std::int32_t tag)
{
    CmObject* target = nullptr;
    if (receiver) {
        if (queryAs<IValueEditListener>(receiver))
            setFlag(kTargetTakesEdits, true);
        target = new UPlugTarget(receiver);
    }
    setTarget(target, tag, true);
}

void UValue::notifyTarget()
{
    if (m_target)
        m_target->update(this, 1);
}

void UValue::setEditing(bool editing)
{
    if (editing == hasFlag(kEditing))
        return;
    setFlag(kEditing, editing);
    changed(kMsgEditing);
}

void UValue::beginEdit()
{
    setEditing(true);
    bool passedOn = false;
    if (hasFlag(kTargetTakesEdits) && m_target)
        passedOn = sendEditMessage(*m_target, *this, "BeginEdit");
    if (!passedOn && hasEditNotifications())
        notifyTarget();
}

void UValue::endEdit(bool)
{
    setEditing(false);
    if (hasFlag(kTargetTakesEdits) && m_target && sendEditMessage(*m_target, *this, "EndEdit"))
        return;
    if (!hasEditNotifications())
        return;
    // The target may drop its last other reference to the value while it is told.
    IPtr<UValue> keepAlive(this);
    notifyTarget();
}

void UValue::edit(bool begin)
{
    if (begin)
        beginEdit();
    else
        endEdit(true);
}
