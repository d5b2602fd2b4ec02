#pragma once

#include "objects/CmObject.h"
#include "services/messages/FMessage.h"

#include <cstdint>

// One message waiting in the messenger: the message (one reference, the poster's), its target
// (not referenced: targets cancel their messages before they go) and the delivery passes still to
// wait (0: the next pass).
//
// Threads: guarded by the messenger's locks.
class FPostedMessage : public CmObject {
    DECLARE_CMOBJECT_CLASS(FPostedMessage, CmObject, "FPostedMessage")

    FPostedMessage(IPtr<FMessage> message, CmObject* target, std::int32_t delayPasses);

    [[nodiscard]] FMessage* getMessage() const { return m_message.get(); }
    [[nodiscard]] CmObject* getTarget() const { return m_target; }
    [[nodiscard]] std::int32_t getDelay() const { return m_delayPasses; }
    // One pass went by without delivering it.
    void countDownPass() { --m_delayPasses; }

    // Same target and delay, the same message shared.
    [[nodiscard]] IPtr<CmObject> clone() const override;

private:
    IPtr<FMessage> m_message;
    CmObject* m_target;
    std::int32_t m_delayPasses;
};
