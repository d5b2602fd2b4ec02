#pragma once

#include "objects/CmObject.h"
#include "objects/IMessageReceiver.h"

class IValueChangeReceiver;

// Stands in as a value's target for a host-side receiver (IValue::setTarget): a value's change
// becomes IValueChangeReceiver::valueChanged, its "BeginEdit" and "EndEdit" messages become the
// receiver's IValueEditListener calls. Interface queries go to the receiver first, so the plug
// target answers for it. The receiver is borrowed: whoever installs it keeps it alive.
class UPlugTarget : public CmObject, public IMessageReceiver {
    DECLARE_CMOBJECT_CLASS(UPlugTarget, CmObject, "UPlugTarget")
    DECLARE_FOBJECT_REFCOUNT(CmObject)

    explicit UPlugTarget(IValueChangeReceiver* receiver = nullptr);

    // The receiver's answer when it has one, else IMessageReceiver, else CmObject's.
    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override;
    // 1 for "IsPlugTarget", so that anyone can ask whether an object is a plug target; else 0.
    std::int32_t receiveMessage(IMessage2* message) override;
    // A change of a value (any message number) reaches the receiver with the value's tag.
    using CmObject::update;
    void update(CmObject* changed, std::int32_t message) override;
    // "BeginEdit" and "EndEdit" go to the receiver's edit listener, when it offers one; both count
    // as handled even then. Other messages are not handled.
    [[nodiscard]] bool handleMessage(IMessage2& message) override;
    // A new plug target on the same receiver.
    [[nodiscard]] IPtr<CmObject> clone() const override;

    [[nodiscard]] IValueChangeReceiver* getReceiver() const { return m_receiver; }

private:
    IValueChangeReceiver* m_receiver;
};
