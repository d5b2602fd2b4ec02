/*
 * Turns an attribute set into one that no longer leans on live objects or borrowed memory.
 * makeSelfContained walks the entries: texts become owned, borrowed bytes are copied into a
 * stream, nested sets are walked in turn, and other objects are swapped for placeholders.
 * PlaceholderTable makes those placeholders by storing an object's state in a new set and
 * converting that set too, so the two call each other with a growing depth. One table serves a
 * whole run, so an object met twice is stored once and referred to by id after that.
 */
#include "attributes/FAttributes.h"

#include "attributes/FAttrBuffer.h"
#include "attributes/archives/FXmlReference.h"
#include "attributes/detail/AsType.h"
#include "attributes/detail/PlaceholderTable.h"
#include "attributes/lists/FObjectList.h"
#include "attributes/lists/FStringList.h"
#include "attributes/lists/FSubList.h"
#include "files/streams/FMemoryStream.h"
#include "objects/CmBuffer.h"

using Attributes::detail::asType;
using Attributes::detail::PlaceholderTable;

namespace {

// The class name an instance placeholder records: the stored name of the class record, else the
// object's own class name.
const char* storedClassName(const CmObject& object)
{
    const MetaClass* record = object.getMetaClass();
    if (record && record->getPersistentName())
        return record->getPersistentName();
    return object.getClassName();
}

// An object list whose items are placeholders (kept) or objects turned into placeholders.
IPtr<FObjectList> selfContainedObjects(FObjectList& list, PlaceholderTable& placeholders, std::int32_t depth)
{
    // Made as an adopting list, to match the take() below that hands over each placeholder's
    // reference.
    auto converted = makeObject<FObjectList>(true);
    for (std::int32_t index = 0; index < list.count(); ++index) {
        CmObject* item = list.at(index);
        IPtr<CmObject> placeholder;
        if (asType<FXmlObject>(item))
            placeholder = item;
        else if (item)
            placeholder = placeholders.placeholderFor(*item, depth);
        // A null item or an object that can't be converted fails the whole list, and the entry
        // then keeps the original one.
        if (!placeholder)
            return {};
        static_cast<void>(converted->append(placeholder.take()));
    }
    return converted;
}

} // namespace

IPtr<CmObject> PlaceholderTable::placeholderFor(CmObject& object, std::int32_t depth)
{
    // Looked up by address, so it is the same object that counts, not an equal one. The second
    // meeting yields a reference with the id of the first.
    if (const auto made = instances.find(&object); made != instances.end()) {
        auto reference = makeObject<FXmlReference>(made->second->getID());
        reference->setTarget(made->second.get());
        return reference;
    }
    auto state = makeObject<FAttributes>();
    // The object enters the table only after its state is converted. One whose state leads back to
    // itself is therefore not found by the lookup above and goes on down until the depth limit
    // ends it.
    if (depth >= FAttributes::kMaxNesting || !object.storeAttributes(*state)
        || !state->makeSelfContained(*this, depth + 1))
        return {};
    // The id is taken after the nested objects have theirs: if A holds B and the next id is 5, B
    // gets 5 and A gets 6. An object that fails uses up no id.
    auto instance = makeObject<FXmlInstance>(nextId++, storedClassName(object), state, true);
    instances.emplace(&object, instance);
    return instance;
}

// The state is stored and converted before anything is added under the name, so a failure in
// either step leaves this set as it was.
bool FAttributes::appendObjectState(const char* name, const CmObject& object, bool selfContained)
{
    auto state = makeObject<FAttributes>();
    if (!object.storeAttributes(*state))
        return false;
    if (selfContained && !state->makeSelfContained())
        return false;
    return appendAttributes(name, state.take());
}

bool FAttributes::makeSelfContained()
{
    // A fresh table for each run, so ids and references hold within one call and aren't shared
    // between two.
    PlaceholderTable placeholders;
    return makeSelfContained(placeholders, 0);
}

// Works in place and undoes nothing: after a false result, entries before the failing one are
// already converted.
bool FAttributes::makeSelfContained(PlaceholderTable& placeholders, std::int32_t depth)
{
    if (depth > kMaxNesting)
        return false;
    for (std::int32_t index = 0; index < m_list.count(); ++index) {
        FStringIDAttribute& entry = *m_list.at(index);
        if (entry.getKind() == FAttributeValue::kText) {
            entry.makeTextOwned();
            continue;
        }
        CmObject* object = entry.getObject();
        if (!object)
            continue;
        // Lists, buffers and sets are objects too, so they have to be recognized before the last
        // branch, which would turn them into placeholders.
        if (auto* list = asType<FAttrList>(object)) {
            if (list->count() == 0)
                continue;
            // The converted set starts with its non-empty lists rewound, wherever an earlier
            // reader had stopped.
            list->setCursor(0);
            if (auto* objects = asType<FObjectList>(list)) {
                IPtr<FObjectList> converted = selfContainedObjects(*objects, placeholders, depth);
                if (!converted)
                    return false;
                entry.setObject(converted.take(), FAttributeValue::kAdopted);
            } else if (auto* sets = asType<FSubList>(list)) {
                for (std::int32_t item = 0; item < sets->count(); ++item)
                    static_cast<void>(
                        sets->at(item)->makeSelfContained(placeholders, depth + 1)); // best effort per item
            } else if (auto* texts = asType<FStringList>(list)) {
                texts->ownTexts();
            }
        } else if (object->isA(CmBuffer::kClassName) || object->isA(FMemoryStream::kClassName)) {
            entry.setObject(object, FAttributeValue::kShared); // a borrowed buffer gets a reference of its own
        } else if (auto* buffer = asType<FAttrBuffer>(object)) {
            // The bytes move from a borrowed buffer to a stream. binaryOf knows both types, so
            // getBinary reads the entry as before. A size of 0 gives an empty stream, and a short
            // write fails the run.
            auto copy = makeObject<FMemoryStream>();
            if (buffer->getSize() > 0 && copy->writeRaw(buffer->getBytes(), buffer->getSize()) != buffer->getSize())
                return false;
            entry.setObject(copy.take(), FAttributeValue::kAdopted);
        } else if (auto* nested = asType<FAttributes>(object)) {
            if (!nested->makeSelfContained(placeholders, depth + 1))
                return false;
        } else if (!asType<FXmlObject>(object)) {
            IPtr<CmObject> placeholder = placeholders.placeholderFor(*object, depth);
            if (!placeholder)
                return false;
            entry.setObject(placeholder.take(), FAttributeValue::kAdopted);
        }
    }
    return true;
}
