/*
 * Writes attribute sets and the objects in them as nested binary bodies. writeBody walks the
 * entries of a set and passes object values to writeObject, which picks a compact form or hands
 * over to writeItem; that writes a reference or a record, and writeRecord calls writeBody again
 * for the object's state. The recursion shares m_written, which maps the objects met so far to
 * their IDs, and passes a depth that limits it. Any failure ends the whole write and leaves a
 * partial stream behind.
 */
#include "attributes/archives/FBinArchive.h"

#include "attributes/FAttrBuffer.h"
#include "attributes/FAttributes.h"
#include "attributes/archives/FXmlReference.h"
#include "attributes/detail/AsType.h"
#include "attributes/detail/BinaryBodyFormat.h"
#include "attributes/detail/ByteValue.h"
#include "attributes/lists/FFloatList.h"
#include "attributes/lists/FIntList.h"
#include "attributes/lists/FObjectList.h"
#include "attributes/lists/FStringList.h"
#include "attributes/lists/FSubList.h"
#include "files/streams/FMemoryStream.h"
#include "objects/CmBuffer.h"
#include "objects/StringRecord.h"

using namespace Attributes::detail;

bool FBinArchive::writeBody(FAttributes& set, std::int32_t depth)
{
    // Nested sets get no ID, so a set that contains itself is never recognised as already written;
    // this limit is what ends such a recursion, as a failure.
    if (depth >= kMaxNesting)
        return false;
    AttributeList& list = set.getList();
    const std::int32_t count = list.count();
    if (!m_streamer.writeInt32(count))
        return false;
    for (std::int32_t index = 0; index < count; ++index) {
        FStringIDAttribute* entry = list.at(index);
        const std::uint16_t kind = entry->getKind();
        if (!writeText(m_streamer, entry->getName()) || !m_streamer.writeUInt16(kind))
            return false;
        bool written = true;
        switch (kind) {
        case FAttributeValue::kInt:
            written = m_streamer.writeInt64(entry->getInt());
            break;
        case FAttributeValue::kFloat:
            written = m_streamer.writeDouble(entry->getFloat());
            break;
        case FAttributeValue::kText:
            written = entry->isWideString() ? writeWideText(m_streamer, entry->getWideString())
                                            : writeText(m_streamer, entry->getString());
            break;
        case FAttributeValue::kObject:
            // A null object is written as the null reference, so that a reader stays in step.
            written = entry->getObject() ? writeObject(*entry->getObject(), depth) : writeItem(nullptr, depth);
            break;
        // An entry of any other kind consists of its name and kind alone, with no value after
        // them.
        default:
            break;
        }
        if (!written)
            return false;
    }
    return true;
}

// Tries the compact forms first. Sets, lists and byte values written that way get no ID, so one
// that is shared by two entries is written twice in full. The isA tests want the exact class: an
// object of a class derived from FAttributes is not written as a nested set but goes on to the
// later cases.
bool FBinArchive::writeObject(CmObject& object, std::int32_t depth)
{
    if (object.isA(FAttributes::kClassName))
        return m_streamer.writeUInt16(kNestedSet) && writeBody(static_cast<FAttributes&>(object), depth + 1);
    if (auto* list = asType<FAttrList>(&object)) {
        // Writing changes the list: its cursor moves to the start and is not put back afterwards.
        list->setCursor(0);
        const std::int32_t count = list->count();
        if (object.isA(FObjectList::kClassName)) {
            const auto& objects = static_cast<FObjectList&>(object);
            if (!m_streamer.writeUInt16(kObjectList) || !m_streamer.writeInt32(count))
                return false;
            // Items go straight to writeItem, so a set inside an object list becomes a record with
            // an ID instead of a kNestedSet body, and a null item becomes the null reference.
            for (std::int32_t item = 0; item < count; ++item)
                if (!writeItem(objects.at(item), depth))
                    return false;
            return true;
        }
        if (object.isA(FSubList::kClassName)) {
            auto& sets = static_cast<FSubList&>(object);
            if (!m_streamer.writeUInt16(kSubList) || !m_streamer.writeInt32(count))
                return false;
            for (std::int32_t item = 0; item < count; ++item) {
                // The bodies follow one another without a sub-type of their own, since kSubList
                // already tells what each item is.
                const IPtr<FAttributes> held = sets.at(item);
                if (!writeBody(*held, depth + 1))
                    return false;
            }
            return true;
        }
        if (object.isA(FIntList::kClassName)) {
            const auto& numbers = static_cast<FIntList&>(object);
            bool written = m_streamer.writeUInt16(kIntList) && m_streamer.writeInt32(count);
            for (std::int32_t item = 0; written && item < count; ++item)
                written = m_streamer.writeInt64(numbers.at(item));
            return written;
        }
        if (object.isA(FFloatList::kClassName)) {
            const auto& numbers = static_cast<FFloatList&>(object);
            bool written = m_streamer.writeUInt16(kFloatList) && m_streamer.writeInt32(count);
            for (std::int32_t item = 0; written && item < count; ++item)
                written = m_streamer.writeDouble(numbers.at(item));
            return written;
        }
        if (object.isA(FStringList::kClassName)) {
            const auto& texts = static_cast<FStringList&>(object);
            bool written = m_streamer.writeUInt16(kStringList) && m_streamer.writeInt32(count);
            for (std::int32_t item = 0; written && item < count; ++item)
                written = writeWideText(m_streamer, texts.at(item));
            return written;
        }
        // A list class without a form above fails the write; it does not fall through to a record.
        return false;
    }
    const void* bytes = nullptr;
    std::int64_t size = 0;
    // Tested before writeItem, which would store these objects as records. The kBytes form keeps
    // only the content, not which of the byte classes held it.
    if (bytesOf(object, bytes, size)) {
        // The size field has 32 bits, so a longer content is refused before anything of it is
        // written.
        if (size > INT32_MAX || size < 0)
            return false;
        return m_streamer.writeUInt16(kBytes) && m_streamer.writeInt32(std::int32_t(size))
            && m_streamer.writeRaw(bytes, std::int32_t(size)) == size;
    }
    return writeItem(&object, depth);
}

// Resolving the reference first makes the instance the key in m_written, so several references to
// one instance share its ID. A missing target gives ID 0, the same as a null object.
bool FBinArchive::writeItem(CmObject* object, std::int32_t depth)
{
    // A reference stands for its target.
    if (auto* reference = asType<FXmlReference>(object))
        object = reference->getTarget();
    if (!object)
        return m_streamer.writeUInt16(kReference) && m_streamer.writeUInt64(0);
    std::uint64_t id = 0;
    if (!enterWritten(*object, id))
        return m_streamer.writeUInt16(kReference) && m_streamer.writeUInt64(id);
    return m_streamer.writeUInt16(kRecord) && writeRecord(*object, id, depth);
}

bool FBinArchive::enterWritten(CmObject& object, std::uint64_t& id)
{
    if (const auto written = m_written.find(&object); written != m_written.end()) {
        id = written->second;
        return false;
    }
    // Entered before its state is written, so that an object that refers back to itself is
    // written as a reference.
    id = m_nextId++;
    m_written.emplace(&object, id);
    // The address is the key in m_written, so it must stay taken during the write: if the object
    // were freed, a new one at the same address would be written as a reference to the old.
    m_held.emplace_back(&object);
    return true;
}

bool FBinArchive::writeRecord(CmObject& object, std::uint64_t id, std::int32_t depth)
{
    // Checked here as well as in writeBody, so that a record nested too deeply fails before its
    // state is collected or its class name written.
    if (depth + 1 >= kMaxNesting)
        return false;
    if (auto* instance = asType<FXmlInstance>(&object)) {
        // An instance that still has its set is written from it under the stored class name,
        // without making the object. This also works for classes that may not be made here.
        if (FAttributes* carried = instance->getAttributes()) {
            // Kept for the whole recursion, because the instance lets its set go when its object
            // is requested.
            const IPtr<FAttributes> held = carried;
            return writeText(m_streamer, const_cast<String&>(instance->getStoredClassName()).text8())
                && m_streamer.writeUInt64(id) && writeBody(*held, depth + 1);
        }
        // Without a set, the made object supplies the state under the ID already given to the
        // instance; with no object either, the write fails.
        CmObject* made = instance->getObject();
        return made && writeRecord(*made, id, depth);
    }
    auto state = makeObject<FAttributes>();
    if (!object.storeAttributes(*state))
        return false;
    const MetaClass* record = object.getMetaClass();
    // The persistent name takes precedence over the class name when the metaclass has one.
    const char* className = record && record->getPersistentName() ? record->getPersistentName() : object.getClassName();
    return writeText(m_streamer, className) && m_streamer.writeUInt64(id) && writeBody(*state, depth + 1);
}
