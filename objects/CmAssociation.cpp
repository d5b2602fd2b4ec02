/*
 * Implements a key-value pair that compares and hashes by its key alone and stores itself in
 * archives and attribute sets. Its pointers are raw and nothing here releases them: copying leaves
 * clones for the holder to own, while reading leaves borrowed objects, so the holder must know how
 * the pair was filled.
 */
#include "objects/CmAssociation.h"

#include "objects/IAttributeSet.h"
#include "objects/IObjectArchive.h"

namespace {

constexpr const char* kKeyName = "Key";
constexpr const char* kValueName = "Obj";

// take gives up the IPtr's hold, so the clone's reference passes to the caller with the raw
// pointer.
CmObject* cloneOf(const CmObject* object)
{
    return object ? object->clone().take() : nullptr;
}

} // namespace

const MetaClass CmAssociation::kMetaClass(
    "CmAssociation", &createCmObject<CmAssociation>, nullptr, &CmObject::kMetaClass);

CmAssociation::CmAssociation(const CmAssociation& other)
    : m_key(cloneOf(other.m_key))
    , m_value(cloneOf(other.m_value))
{ }

void CmAssociation::assign(const CmAssociation& other)
{
    // Without this, the pair would replace its own key and value with clones and lose the
    // originals.
    if (&other == this)
        return;
    m_key = cloneOf(other.m_key);
    m_value = cloneOf(other.m_value);
}

IPtr<CmObject> CmAssociation::clone() const
{
    return makeObject<CmAssociation>(*this);
}

const CmAssociation* CmAssociation::keyedPeer(const CmObject* other) const
{
    // The type check has to come before the static_cast below.
    if (!m_key || !other || !other->isTypeOf(kClassName))
        return nullptr;
    return static_cast<const CmAssociation*>(other);
}

bool CmAssociation::isEqual(const CmObject* other) const
{
    const CmAssociation* peer = keyedPeer(other);
    return peer && m_key->isEqual(peer->m_key);
}

std::int32_t CmAssociation::compare(const CmObject* other) const
{
    const CmAssociation* peer = keyedPeer(other);
    return peer ? m_key->compare(peer->m_key) : -1;
}

std::uint32_t CmAssociation::hash(std::uint32_t tableSize) const
{
    return m_key ? m_key->hash(tableSize) : CmObject::hash(tableSize);
}

bool CmAssociation::readFrom(IObjectArchive& archive)
{
    // The archive keeps a reference to everything it hands out; the association borrows.
    m_key = archive.readObject(CmObject::kClassName, true).get();
    m_value = archive.readObject(CmObject::kClassName, true).get();
    return m_key && m_value;
}

bool CmAssociation::writeTo(IObjectArchive& archive) const
{
    const bool keyWritten = archive.writeObject(m_key, true);
    // writeObject stands before keyWritten so that the value is written even when the key failed.
    return archive.writeObject(m_value, true) && keyWritten;
}

bool CmAssociation::storeAttributes(IAttributeSet& attributes) const
{
    return attributes.setObject(kKeyName, m_key, Ownership::Share)
        && attributes.setObject(kValueName, m_value, Ownership::Share);
}

bool CmAssociation::restoreAttributes(IAttributeSet& attributes)
{
    // The set keeps its own reference; the association borrows, as after readFrom.
    m_key = attributes.getObject(kKeyName, nullptr).get();
    m_value = attributes.getObject(kValueName, nullptr).get();
    // Succeeds even when key or value came back null, unlike readFrom.
    return true;
}
