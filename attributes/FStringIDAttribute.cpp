/*
 * Gives a value entry a text name as its key, either held in a String or borrowed from the caller
 * for a lookup. Comparing, writing and copying go through getName, so both forms behave alike.
 */
#include "attributes/FStringIDAttribute.h"

#include "objects/IObjectArchive.h"
#include "objects/StringRecord.h"

const MetaClass FStringIDAttribute::kMetaClass(
    "FStringIDAttribute", &createCmObject<FStringIDAttribute>, nullptr, &FAttributeValue::kMetaClass);

FStringIDAttribute::FStringIDAttribute(const char* name)
    : m_name(name ? name : "")
{ }

FStringIDAttribute::FStringIDAttribute(Borrowed, const char* name)
    : m_borrowedName(name)
{ }

// Builds a key without storing the name, so the caller's text must outlive it. The key is returned
// directly, without running the copy constructor, which would store the name in m_name.
FStringIDAttribute FStringIDAttribute::keyFor(const char* name)
{
    return FStringIDAttribute(Borrowed {}, name);
}

// Reads the name through getName, so a copy of a borrowing key has the name in its own m_name.
FStringIDAttribute::FStringIDAttribute(const FStringIDAttribute& other)
    : FAttributeValue(other)
    , m_name(other.getName())
{ }

const char* FStringIDAttribute::getName() const
{
    // A null or empty borrowed name falls through to m_name.
    if (m_borrowedName && *m_borrowedName)
        return m_borrowedName;
    return const_cast<String&>(m_name).text8();
}

ConstString FStringIDAttribute::nameView() const
{
    return ConstString(getName());
}

bool FStringIDAttribute::isEqual(const CmObject* other) const
{
    return compare(other) == 0;
}

std::int32_t FStringIDAttribute::compare(const CmObject* other) const
{
    const auto* entry = castObject<FStringIDAttribute>(const_cast<CmObject*>(other));
    if (!entry)
        return CmObject::compare(other);
    // Case counts, so "Gain" and "gain" are two different names.
    return nameView().compare(entry->nameView(), CaseMode::Sensitive);
}

bool FStringIDAttribute::readFrom(IObjectArchive& archive)
{
    // Cleared first, since getName prefers a borrowed name and would hide the one just read. The
    // conversion to 8 bits follows because getName hands out 8-bit text.
    m_borrowedName = nullptr;
    return readString(m_name, archive) && m_name.convertTo8Bit() && readValue(archive);
}

bool FStringIDAttribute::writeTo(IObjectArchive& archive) const
{
    return writeText(archive.getStreamer(), getName()) && writeValue(archive);
}

IPtr<CmObject> FStringIDAttribute::clone() const
{
    return adopt<CmObject>(new FStringIDAttribute(*this));
}
