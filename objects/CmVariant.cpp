/*
 * Manages what a variant holds: setting, releasing and copying its content. The public setters
 * decide between borrowing and owning, then pass to a private setter that clears the old content
 * before storing the new type and value. kOwned is the only record of who must release, so it has
 * to match the pointer stored.
 */
#include "objects/CmVariant.h"

#include "objects/CmDelegatingUnknown.h"
#include "objects/detail/TextCopy.h"

#include <cstdlib>
#include <utility>

using Objects::detail::copyOfText;

const MetaClass CmVariant::kMetaClass("CmVariant", &createCmObject<CmVariant>, nullptr, &CmObject::kMetaClass);

void CmVariant::clear()
{
    const std::uint16_t type = std::exchange(m_type, kEmpty);
    const Value value = std::exchange(m_value, Value { 0 });
    if ((type & kOwned) == 0)
        return;
    // The variant is empty before anything is released: a release that reaches back finds it so.
    if (type & kText8)
        std::free(const_cast<char*>(value.text8));
    else if (type & kText16)
        std::free(const_cast<char16_t*>(value.text16));
    else if ((type & kObject) && value.object)
        value.object->release();
}

void CmVariant::setOwned(bool owned)
{
    // Only the flag changes; nothing is copied, freed or referenced. After setOwned(false), clear
    // leaves the content to someone else.
    if (getKind() == kText8 || getKind() == kText16 || getKind() == kObject)
        m_type = owned ? (m_type | kOwned) : getKind();
}

void CmVariant::setInt(std::int64_t value)
{
    clear();
    m_type = kInteger;
    m_value.integer = value;
}

void CmVariant::setFloat(double value)
{
    clear();
    m_type = kFloat;
    m_value.number = value;
}

void CmVariant::setText8(const char* text, bool owned)
{
    clear();
    // A null text never gets kOwned, whatever the caller asked for.
    m_type = owned && text ? (kText8 | kOwned) : kText8;
    m_value.text8 = text;
}

void CmVariant::setText16(const char16_t* text, bool owned)
{
    clear();
    m_type = owned && text ? (kText16 | kOwned) : kText16;
    m_value.text16 = text;
}

void CmVariant::setObjectPointer(CmObject* object, bool owned)
{
    clear();
    m_type = owned && object ? (kObject | kOwned) : kObject;
    m_value.object = object;
}

void CmVariant::setString(const char* text, bool copy)
{
    // The copy is made before setText8 clears the old content, so copying works even from the
    // variant's own text.
    if (copy && text)
        setText8(copyOfText(text), true);
    else
        setText8(text, false);
}

void CmVariant::setWideString(const char16_t* text, bool copy)
{
    if (copy && text)
        setText16(copyOfText(text), true);
    else
        setText16(text, false);
}

void CmVariant::setObject(FUnknown* object)
{
    if (CmObject* libraryObject = castObject<CmObject>(object))
        setObjectPointer(libraryObject, false);
    else if (object)
        setObjectPointer(new CmDelegatingUnknown(object, nullptr), true);
    else
        setObjectPointer(nullptr, false);
}

void CmVariant::assign(const CmVariant& other)
{
    // Needed for numbers above all: the default branch would clear an integer 7 to empty and then
    // copy that emptiness back.
    if (&other == this)
        return;
    switch (other.getKind()) {
    case kText8:
        setString(other.m_value.text8, true);
        break;
    case kText16:
        setWideString(other.m_value.text16, true);
        break;
    case kObject:
        // take() passes the clone's reference to the variant, so it is not released here as well.
        // A null object is stored as kObject without kOwned.
        setObjectPointer(other.m_value.object ? other.m_value.object->clone().take() : nullptr, true);
        break;
    default:
        clear();
        m_type = other.getKind();
        m_value = other.m_value;
    }
}

CmObject* CmVariant::getObjectOfClass(const char* className) const
{
    CmObject* object = getObject();
    return object && object->isTypeOf(className, true) ? object : nullptr;
}

IPtr<CmObject> CmVariant::clone() const
{
    return makeObject<CmVariant>(*this);
}
