#pragma once

#include "core/base/IPtr.h"
#include "services/messages/FMessage.h"

// A message that carries one further object beside its values, owned by the message: made with an
// object it keeps a clone of it, and a clone of the message shares that object. The object is
// not part of the binary form. The class registry makes one without an object by the name
// "NMessage".
class NMessage : public FMessage {
    DECLARE_CMOBJECT_CLASS(NMessage, FMessage, "NMessage")

    NMessage() = default;
    // Keeps a clone of the object (null: none).
    NMessage(const char* id, const CmObject* attached);

    // Borrowed; null when none.
    [[nodiscard]] CmObject* getAttached() const { return m_attached.get(); }

    // The values copied as FMessage copies them, the attached object shared.
    [[nodiscard]] IPtr<CmObject> clone() const override;

private:
    NMessage(const NMessage& other);

    IPtr<CmObject> m_attached;
};
