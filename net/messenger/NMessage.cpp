/*
 * Gives a message its optional attachment in two ways: the public constructor clones the object it
 * is given, while copying takes another reference to it.
 */
#include "net/messenger/NMessage.h"

const MetaClass NMessage::kMetaClass("NMessage", &createCmObject<NMessage>, nullptr, &FMessage::kMetaClass);

NMessage::NMessage(const char* id, const CmObject* attached)
    : FMessage(id)
    , m_attached(attached ? attached->clone() : IPtr<CmObject>())
{ }

NMessage::NMessage(const NMessage& other)
    : FMessage(other)
    , m_attached(other.m_attached)
{ }

IPtr<CmObject> NMessage::clone() const
{
    return adopt<CmObject>(new NMessage(*this));
}
