/*
 * Ties a shared message to a bare target pointer and a pass count, so a copy costs another
 * reference, not another message.
 */
#include "services/messages/FPostedMessage.h"

const MetaClass FPostedMessage::kMetaClass("FPostedMessage", nullptr, nullptr, &CmObject::kMetaClass);

FPostedMessage::FPostedMessage(IPtr<FMessage> message, CmObject* target, std::int32_t delayPasses)
    : m_message(std::move(message))
    , m_target(target)
    , m_delayPasses(delayPasses)
{ }

IPtr<CmObject> FPostedMessage::clone() const
{
    return makeObject<FPostedMessage>(m_message, m_target, m_delayPasses);
}
