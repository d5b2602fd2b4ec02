/*
 * Offers an AttributeList through the IAttributeList2 interface, with look-ups and changes passed
 * on to m_list, which is either the object's own list or a caller's. Numbers and text are stored
 * as plain values, while binary data and foreign interfaces are first wrapped in library objects,
 * so that objectOf() and bufferOf() can get them back. Pointers handed out by the getters are
 * borrowed from the entries.
 */
#include "attributes/FAttributeListImp.h"

#include "objects/CmBuffer.h"
#include "objects/CmDelegatingUnknown.h"

namespace {

// The caller receives the new object's first reference. The cast decides which base the FUnknown
// pointer leads to.
FUnknown* createListInterface()
{
    return static_cast<IAttributeList2*>(new FAttributeListImp);
}

// Both records share one create function, so either interface ID yields the same kind of object.
const MetaClass kListRecord(nullptr, &createListInterface, IAttributeList::iid.bytes());
const MetaClass kList2Record(nullptr, &createListInterface, IAttributeList2::iid.bytes());

// The library object behind a value: an object value, or an interface whose FObject is one.
CmObject* objectOf(const FAttributeValue* value)
{
    if (!value)
        return nullptr;
    if (CmObject* object = value->getObject())
        return object;
    return castObject<CmObject>(value->getUnknown());
}

// Null for numbers, for text and for objects of another class, which the binary getters report as
// absent.
CmBuffer* bufferOf(const FAttributeValue* value)
{
    return castObject<CmBuffer>(objectOf(value));
}

} // namespace

const MetaClass FAttributeListImp::kMetaClass(
    "FAttributeListImp", &createCmObject<FAttributeListImp>, nullptr, &CmObject::kMetaClass);

FAttributeListImp::FAttributeListImp()
    : m_ownList(std::make_unique<AttributeList>(AttributeList::Order::Sorted))
    , m_list(m_ownList.get())
{ }

// m_ownList stays null, so destroying this object leaves the caller's list alone.
FAttributeListImp::FAttributeListImp(AttributeList& list)
    : m_list(&list)
{ }

ResultCode FAttributeListImp::queryInterface(const TUID& iid, void** object)
{
    // Both IDs get the same pointer, with a reference added for the caller.
    if (iidEqual(iid, IAttributeList::iid) || iidEqual(iid, IAttributeList2::iid)) {
        addRef();
        *object = static_cast<IAttributeList2*>(this);
        return kResultOk;
    }
    return CmObject::queryInterface(iid, object);
}

bool FAttributeListImp::setInt(const char* name, std::int64_t value)
{
    return m_list->setInt(name, value);
}

std::int64_t FAttributeListImp::getInt(const char* name)
{
    const FAttributeValue* value = m_list->find(name);
    return value ? value->getInt() : 0;
}

// Tells an absent name from a stored zero, which getInt() cannot. An entry that does not convert
// still gives true with 0, and an absent name leaves the output untouched.
bool FAttributeListImp::getIntValue(const char* name, std::int64_t& value)
{
    const FAttributeValue* entry = m_list->find(name);
    if (!entry)
        return false;
    value = entry->getInt();
    return true;
}

bool FAttributeListImp::setFloat(const char* name, double value)
{
    return m_list->setFloat(name, value);
}

double FAttributeListImp::getFloat(const char* name)
{
    const FAttributeValue* value = m_list->find(name);
    return value ? value->getFloat() : 0.0;
}

bool FAttributeListImp::getFloatValue(const char* name, double& value)
{
    const FAttributeValue* entry = m_list->find(name);
    if (!entry)
        return false;
    value = entry->getFloat();
    return true;
}

bool FAttributeListImp::setString(const char* name, const char16_t* text)
{
    // Passing false for borrow makes the entry keep its own copy, so the caller may free the text
    // afterwards.
    return m_list->setWideString(name, text, false);
}

const char16_t* FAttributeListImp::getString(const char* name)
{
    // Not const, because getWideString() may replace borrowed 8-bit text with an owned string.
    FAttributeValue* value = m_list->find(name);
    return value ? value->getWideString() : nullptr;
}

bool FAttributeListImp::contains(const char* name)
{
    return m_list->find(name) != nullptr;
}

bool FAttributeListImp::remove(const char* name)
{
    return m_list->remove(name);
}

bool FAttributeListImp::isEmpty()
{
    return m_list->count() == 0;
}

// Copies numbers and text through the target's setters; objects, interfaces and raw pointers are
// skipped, and entry marks are not passed on. The result is this list's own count, whatever was
// copied: two integers and one object set two values and return 3.
std::int32_t FAttributeListImp::copyTo(IAttributeList2* target)
{
    for (std::int32_t index = 0; target && index < m_list->count(); ++index) {
        FStringIDAttribute* entry = m_list->at(index);
        switch (entry->getKind()) {
        case FAttributeValue::kInt:
            target->setInt(entry->getName(), entry->getInt());
            break;
        case FAttributeValue::kFloat:
            target->setFloat(entry->getName(), entry->getFloat());
            break;
        case FAttributeValue::kText:
            target->setString(entry->getName(), entry->getWideString());
            break;
        default:
            break;
        }
    }
    return m_list->count();
}

bool FAttributeListImp::setBinary(const char* name, const void* bytes, std::uint32_t sizeBytes)
{
    // Empty data is refused, so an existing entry of the name stays as it was.
    if (!name || !bytes || sizeBytes == 0)
        return false;
    auto buffer = makeObject<CmBuffer>(bytes, sizeBytes);
    // take() hands the buffer's reference to the entry, which releases it when the value is
    // replaced or removed.
    return m_list->setObject(name, buffer.take(), AttributeOwnership::Adopt);
}

bool FAttributeListImp::getBinary(const char* name, const void** bytes, std::uint32_t* sizeBytes)
{
    if (!name || !bytes || !sizeBytes)
        return false;
    // The outputs are written only on success, and the bytes remain the buffer's: they must not be
    // used once the entry is changed or removed.
    const CmBuffer* buffer = bufferOf(m_list->find(name));
    if (!buffer)
        return false;
    *bytes = buffer->data();
    *sizeBytes = buffer->fillSize();
    return true;
}

const void* FAttributeListImp::getBinaryPointer(const char* name, std::uint32_t minimumBytes)
{
    const CmBuffer* buffer = bufferOf(m_list->find(name));
    // With 16 bytes stored, a minimum of 16 gives the pointer and a minimum of 20 gives null.
    return buffer && buffer->fillSize() >= minimumBytes ? buffer->data() : nullptr;
}

bool FAttributeListImp::setObject(const char* name, FUnknown* object)
{
    if (!object)
        return m_list->setObject(name, nullptr, AttributeOwnership::None);
    // A library object is stored without a reference, so the caller must keep it alive as long as
    // the entry refers to it.
    if (CmObject* library = castObject<CmObject>(object))
        return m_list->setObject(name, library, AttributeOwnership::None);
    // An interface that is no library object is stored inside a wrapper that the list adopts;
    // getObject() then returns the wrapper.
    auto wrapper = makeObject<CmDelegatingUnknown>(object, nullptr);
    object->release();
    return m_list->setObject(name, wrapper.take(), AttributeOwnership::Adopt);
}

CmObject* FAttributeListImp::getObject(const char* name)
{
    return objectOf(m_list->find(name));
}
