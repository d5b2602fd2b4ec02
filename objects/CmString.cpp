/*
 * Makes a string usable as a library object by joining the text operations of its string base to
 * CmObject's virtual methods. Constructors fill the text through assign or fromVariant. Equality
 * and order compare texts when the other object is a CmString and otherwise fall back to CmObject.
 * Archive and attribute methods pass this object itself as the string to read or write.
 */
#include "objects/CmString.h"

#include "objects/IAttributeSet.h"
#include "objects/IObjectArchive.h"
#include "objects/StringRecord.h"

namespace {

constexpr const char* kTextAttribute = "s";

// Returns null both for a null object and for one of another class; the class test must come
// before the static cast.
const CmString* asCmString(const CmObject* object)
{
    return object && object->isTypeOf(CmString::kClassName, true) ? static_cast<const CmString*>(object) : nullptr;
}

} // namespace

const MetaClass CmString::kMetaClass("CmString", &createCmObject<CmString>, nullptr, &CmObject::kMetaClass);

CmString::CmString()
    : StringInterfaces(nullptr)
{ }

CmString::CmString(const char* text, std::int32_t length, bool terminated)
    : StringInterfaces(nullptr)
{
    assign(text, length, terminated);
}

CmString::CmString(const char16_t* text, std::int32_t length, bool terminated)
    : StringInterfaces(nullptr)
{
    assign(text, length, terminated);
}

CmString::CmString(const ConstString& text)
    : StringInterfaces(nullptr)
{
    assign(text);
}

// CmObject is default-constructed, so only the text comes from the other object.
CmString::CmString(const CmString& other)
    : CmObject()
    , StringInterfaces(nullptr)
{
    assign(other);
}

CmString::CmString(const AttributeVariant& variant)
    : StringInterfaces(nullptr)
{
    // A constructor has no result to return, so the outcome of the conversion is dropped.
    static_cast<void>(fromVariant(variant));
}

ResultCode CmString::queryInterface(const TUID& iid, void** object)
{
    if (answerQuery<IStringResult>(this, iid, object) || answerQuery<IString>(this, iid, object))
        return kResultOk;
    return CmObject::queryInterface(iid, object);
}

bool CmString::isEqual(const CmObject* other) const
{
    const CmString* text = asCmString(other);
    // The qualified call names the text comparison, not the object comparison of the same name.
    // Equality is a text order of 0, which keeps it in step with compare.
    return text ? ConstString::compare(*text, CaseMode::Sensitive) == 0 : CmObject::isEqual(other);
}

std::int32_t CmString::compare(const CmObject* other) const
{
    const CmString* text = asCmString(other);
    return text ? ConstString::compare(*text, CaseMode::Sensitive) : CmObject::compare(other);
}

std::uint32_t CmString::hash(std::uint32_t tableSize) const
{
    // The text is hashed in the width it has now, chosen by isWide.
    return ConstString::isWide() ? hashString(storedText16(), tableSize) : hashString(storedText8(), tableSize);
}

bool CmString::readFrom(IObjectArchive& archive)
{
    return readString(*this, archive);
}

bool CmString::writeTo(IObjectArchive& archive) const
{
    return writeString(archive, *this);
}

bool CmString::storeAttributes(IAttributeSet& attributes) const
{
    return attributes.setText(kTextAttribute, *this);
}

bool CmString::restoreAttributes(IAttributeSet& attributes)
{
    return attributes.getText(kTextAttribute, *this);
}

IPtr<CmObject> CmString::clone() const
{
    return makeObject<CmString>(*this);
}
