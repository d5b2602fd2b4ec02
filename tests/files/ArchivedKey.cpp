/*
 * Implements a test object whose equality, order, hash and archived form all come from one int32
 * key.
 */
#include "tests/files/ArchivedKey.h"

#include "core/streaming/FStreamer.h"
#include "objects/IObjectArchive.h"

namespace TestSupport {

const MetaClass ArchivedKey::kMetaClass("ArchivedKey", &createCmObject<ArchivedKey>, nullptr, &CmObject::kMetaClass);

bool ArchivedKey::isEqual(const CmObject* other) const
{
    const auto* key = dynamic_cast<const ArchivedKey*>(other);
    return key && key->m_key == m_key;
}

std::int32_t ArchivedKey::compare(const CmObject* other) const
{
    const auto* key = dynamic_cast<const ArchivedKey*>(other);
    // An object of another class has no key to compare, so the base class decides.
    if (!key)
        return CmObject::compare(other);
    return m_key < key->m_key ? -1 : (m_key > key->m_key ? 1 : 0);
}

std::uint32_t ArchivedKey::hash(std::uint32_t tableSize) const
{
    // The unsigned cast keeps negative keys in range: -1 in a table of 10 gives 4294967295 % 10 =
    // 5.
    return tableSize == 0 ? 0 : std::uint32_t(m_key) % tableSize;
}

bool ArchivedKey::readFrom(IObjectArchive& archive)
{
    return archive.getStreamer().readInt32(m_key) && m_key >= 0;
}

bool ArchivedKey::writeTo(IObjectArchive& archive) const
{
    // A negative key is written first and refused afterwards, so its bytes are already in the
    // stream.
    return archive.getStreamer().writeInt32(m_key) && m_key >= 0;
}

IPtr<CmObject> ArchivedKey::clone() const
{
    return makeObject<ArchivedKey>(m_key);
}

IPtr<ArchivedKey> newKey(std::int32_t key)
{
    return makeObject<ArchivedKey>(key);
}

} // namespace TestSupport
