/*
 * Reads single entries of an attribute set by name and converts them to the type the caller asks
 * for. The number readers meet in int64Of, which accepts integers, floats and text, and the
 * narrower overloads cast its result. Object readers start from objectOf, which sees the stored
 * object as it is; resolved() then swaps a placeholder for its object, while the pending readers
 * want the placeholder itself. Binary readers share binaryOf, which hides which of three holder
 * types has the bytes.
 */
#include "attributes/FAttributes.h"

#include "attributes/FAttrBuffer.h"
#include "attributes/archives/FXmlObject.h"
#include "attributes/detail/AsType.h"
#include "attributes/lists/FObjectList.h"
#include "core/base/SaturatedInt.h"
#include "core/text/ConstString.h"
#include "core/text/String.h"
#include "files/streams/FMemoryStream.h"
#include "objects/CmBuffer.h"
#include "objects/CmString.h"

#include <cstring>

using Attributes::detail::asType;

namespace {

// A value's text as a view; empty for other kinds. Owned text stays in its width.
ConstString textOf(FAttributeValue& value)
{
    // Borrowed text is a bare pointer, so the kWide flag has to tell its width; the wrong cast
    // would misread the characters.
    if (const void* borrowed = value.getBorrowedText())
        return (value.getFlags() & FAttributeValue::kWide) ? ConstString(static_cast<const char16_t*>(borrowed))
                                                           : ConstString(static_cast<const char*>(borrowed));
    if (CmString* string = value.getStringObject())
        return *string;
    return {};
}

bool int64Of(FAttributeValue* value, std::int64_t& result)
{
    if (!value)
        return false;
    switch (value->getKind()) {
    case FAttributeValue::kInt:
        result = value->getInt();
        return true;
    case FAttributeValue::kFloat:
        // A plain cast of a double outside the 64-bit range is undefined in C++, so the conversion
        // goes through a helper.
        result = saturatedInt64(value->getFloat());
        return true;
    case FAttributeValue::kText:
        return textOf(*value).scanInt64(result, 0, true);
    default:
        return false;
    }
}

// Leaves result untouched when there is no number. The cast keeps the low bits and reports no
// loss: 300 read as uint8 gives 44, and -1 read as uint32 gives 4294967295.
template <typename Narrow> bool narrowed(FAttributeValue* value, Narrow& result)
{
    std::int64_t wide = 0;
    if (!int64Of(value, wide))
        return false;
    result = static_cast<Narrow>(wide);
    return true;
}

} // namespace

CmObject* FAttributes::objectOf(const char* name) const
{
    const FAttributeValue* value = m_list.find(name);
    if (!value)
        return nullptr;
    if (CmObject* object = value->getObject())
        return object;
    // An entry can hold its object as an unknown interface instead; the cast makes both forms look
    // the same to callers.
    return castObject<CmObject>(value->getUnknown());
}

bool FAttributes::getInt(const char* name, std::int64_t& value)
{
    return int64Of(m_list.find(name), value);
}

bool FAttributes::getInt(const char* name, std::uint64_t& value)
{
    return narrowed(m_list.find(name), value);
}

bool FAttributes::getInt(const char* name, std::int32_t& value)
{
    return narrowed(m_list.find(name), value);
}

bool FAttributes::getInt(const char* name, std::uint32_t& value)
{
    return narrowed(m_list.find(name), value);
}

bool FAttributes::getInt(const char* name, std::int16_t& value)
{
    return narrowed(m_list.find(name), value);
}

bool FAttributes::getInt(const char* name, std::uint16_t& value)
{
    return narrowed(m_list.find(name), value);
}

bool FAttributes::getInt(const char* name, std::int8_t& value)
{
    return narrowed(m_list.find(name), value);
}

bool FAttributes::getInt(const char* name, std::uint8_t& value)
{
    return narrowed(m_list.find(name), value);
}

// A result of 0 can mean a stored zero, a missing entry or one that can't be read as a number. Use
// getInt where that matters.
std::int64_t FAttributes::getIntValue(const char* name)
{
    std::int64_t value = 0;
    return getInt(name, value) ? value : 0;
}

bool FAttributes::getBool(const char* name, bool& value)
{
    std::int64_t number = 0;
    if (!getInt(name, number))
        return false;
    // Positive numbers count as true, so 2 is true and -1 is false.
    value = number > 0;
    return true;
}

bool FAttributes::getFloat(const char* name, double& value)
{
    FAttributeValue* entry = m_list.find(name);
    if (!entry)
        return false;
    switch (entry->getKind()) {
    case FAttributeValue::kFloat:
        value = entry->getFloat();
        return true;
    case FAttributeValue::kInt:
        // A double holds integers exactly up to 2^53; beyond that the value is rounded, so
        // 9007199254740993 becomes 9007199254740992.
        value = double(entry->getInt());
        return true;
    case FAttributeValue::kText:
        return textOf(*entry).scanFloat(value, 0, true);
    default:
        return false;
    }
}

bool FAttributes::getFloat(const char* name, float& value)
{
    double wide = 0;
    if (!getFloat(name, wide))
        return false;
    value = static_cast<float>(wide);
    return true;
}

// Strict about the kind, unlike the number readers: a stored number isn't turned into text,
// whereas getInt does scan a stored text.
bool FAttributes::getText(const char* name, String& text)
{
    FAttributeValue* entry = m_list.find(name);
    if (!entry || entry->getKind() != FAttributeValue::kText)
        return false;
    text.assign(textOf(*entry));
    return true;
}

const char* FAttributes::getString(const char* name)
{
    FAttributeValue* entry = m_list.find(name);
    return entry ? entry->getString() : nullptr;
}

const char16_t* FAttributes::getWideString(const char* name)
{
    FAttributeValue* entry = m_list.find(name);
    return entry ? entry->getWideString() : nullptr;
}

CmObject* FAttributes::resolved(CmObject* object)
{
    // The result can be null when the placeholder has no object, so callers test it after this
    // call.
    if (auto* placeholder = asType<FXmlObject>(object))
        return placeholder->getObject();
    return object;
}

// Uses objectOf without resolved(), since resolving would lose the placeholder and the set it
// carries.
FAttributes* FAttributes::getPendingAttributes(const char* name)
{
    auto* placeholder = asType<FXmlObject>(objectOf(name));
    return placeholder ? placeholder->getAttributes() : nullptr;
}

// Searches from the first item, not from the cursor, so repeating the call on an unchanged list
// finds the same item again. A null class name accepts the first placeholder that carries a set.
FAttributes* FAttributes::findPendingAttributes(const char* name, const char* className)
{
    auto* list = asType<FObjectList>(objectOf(name));
    if (!list)
        return nullptr;
    for (std::int32_t index = 0; index < list->count(); ++index) {
        auto* placeholder = asType<FXmlObject>(list->at(index));
        if (placeholder && placeholder->getAttributes() && (!className || placeholder->isClass(className))) {
            // Leaves the cursor just behind the match: a hit at index 2 sets it to 3, so
            // nextObject goes on with the items after it. Without a match it is set back to 0.
            list->setCursor(index + 1);
            return placeholder->getAttributes();
        }
    }
    list->setCursor(0);
    return nullptr;
}

IPtr<CmObject> FAttributes::getObject(const char* name, const char* className)
{
    CmObject* object = resolved(objectOf(name));
    // Covers a missing entry, a placeholder without an object and an object of another class; the
    // caller gets the same empty result for each.
    if (!object || (className && !object->isTypeOf(className, true)))
        return {};
    return object;
}

// Finds a set stored directly under the name; one carried by a placeholder is reached through
// getPendingAttributes.
FAttributes* FAttributes::getAttributes(const char* name)
{
    return asType<FAttributes>(objectOf(name));
}

bool FAttributes::restoreObject(const char* name, CmObject& object)
{
    FAttributes* state = getAttributes(name);
    return state && object.restoreAttributes(*state);
}

// The outputs are written only on success. No bytes are copied here, so the pointer is good only
// while the holder keeps its data.
bool FAttributes::binaryOf(const char* name, const void*& bytes, std::int64_t& sizeBytes) const
{
    CmObject* object = objectOf(name);
    if (const auto* stream = asType<FMemoryStream>(object)) {
        bytes = stream->getData();
        sizeBytes = stream->getSize();
        return true;
    }
    if (const auto* buffer = asType<CmBuffer>(object)) {
        bytes = buffer->data();
        sizeBytes = buffer->fillSize();
        return true;
    }
    if (const auto* reference = asType<FAttrBuffer>(object)) {
        bytes = reference->getBytes();
        sizeBytes = reference->getSize();
        return true;
    }
    return false;
}

const void* FAttributes::getBinaryPointer(const char* name)
{
    const void* bytes = nullptr;
    std::int64_t sizeBytes = 0;
    return binaryOf(name, bytes, sizeBytes) ? bytes : nullptr;
}

std::int32_t FAttributes::getBinarySize(const char* name)
{
    const void* bytes = nullptr;
    std::int64_t sizeBytes = 0;
    if (!binaryOf(name, bytes, sizeBytes))
        return 0;
    // The size is clamped to fit the return type: 3000000000 bytes are reported as 2147483647.
    return sizeBytes > INT32_MAX ? INT32_MAX : std::int32_t(sizeBytes);
}

ResultCode FAttributes::getBinary(const char* name, void* destination, std::uint32_t sizeBytes)
{
    const void* bytes = nullptr;
    std::int64_t held = 0;
    // The holder must have at least the requested amount; with 100 bytes held, a request for 16
    // copies the first 16. A null data pointer passes only when nothing is requested.
    if (!destination || !binaryOf(name, bytes, held) || held < std::int64_t(sizeBytes) || (!bytes && sizeBytes))
        return kResultFalse;
    // memcpy must not be given a null pointer even for zero bytes, and bytes may be null here.
    if (sizeBytes > 0)
        std::memcpy(destination, bytes, sizeBytes);
    return kResultOk;
}
