/*
 * Gives a value entry a numeric key, which alone decides equality and order, while the stored
 * value takes no part in either.
 */
#include "attributes/FIntIDAttribute.h"

#include "core/streaming/FStreamer.h"
#include "objects/IObjectArchive.h"

const MetaClass FIntIDAttribute::kMetaClass(
    "FIntIDAttribute", &createCmObject<FIntIDAttribute>, nullptr, &FAttributeValue::kMetaClass);

bool FIntIDAttribute::isEqual(const CmObject* other) const
{
    const auto* entry = castObject<FIntIDAttribute>(const_cast<CmObject*>(other));
    return entry ? entry->m_id == m_id : CmObject::isEqual(other);
}

std::int32_t FIntIDAttribute::compare(const CmObject* other) const
{
    const auto* entry = castObject<FIntIDAttribute>(const_cast<CmObject*>(other));
    if (!entry)
        return CmObject::compare(other);
    // Compares instead of subtracting: the difference of two unsigned ids, such as 0 and
    // 4294967295, doesn't fit the signed result.
    return m_id < entry->m_id ? -1 : (m_id > entry->m_id ? 1 : 0);
}

bool FIntIDAttribute::readFrom(IObjectArchive& archive)
{
    // The id comes first, as in writeTo; if it can't be read, the value is not attempted.
    return archive.getStreamer().readUInt32(m_id) && readValue(archive);
}

bool FIntIDAttribute::writeTo(IObjectArchive& archive) const
{
    return archive.getStreamer().writeUInt32(m_id) && writeValue(archive);
}

IPtr<CmObject> FIntIDAttribute::clone() const
{
    return adopt<CmObject>(new FIntIDAttribute(*this));
}
