/*
 * Parses a binary body into an attribute set by recursive descent. readBody stores numbers and
 * texts itself and passes objects to readObject, which returns to readBody, one level deeper, for
 * nested sets, records and objects made at once. Records become placeholders entered by ID, and
 * references are queued, to be tied only after the outermost body is complete. A false result goes
 * straight up through all levels, because the stream position can no longer be relied on.
 */
#include "attributes/archives/FBinArchive.h"

#include "attributes/FAttributes.h"
#include "attributes/archives/FAttributeArchiveBase.h"
#include "attributes/archives/FXmlReference.h"
#include "attributes/detail/BinaryBodyFormat.h"
#include "attributes/lists/FObjectList.h"
#include "attributes/lists/FStringList.h"
#include "attributes/lists/FSubList.h"
#include "core/base/ClassFactory.h"
#include "core/text/String.h"
#include "files/archives/FArchive.h"
#include "files/streams/FMemoryStream.h"
#include "objects/IObjectArchive.h"
#include "objects/StringRecord.h"

using namespace Attributes::detail;

bool FBinArchive::readBody(FAttributes& set, std::int32_t depth)
{
    // The outermost body has depth 0, so depths 0 to 63 are read and a body at depth 64 fails
    // before any of its bytes are taken. This bounds the recursion, whatever the data says.
    if (depth >= kMaxNesting)
        return false;
    std::int32_t count = 0;
    if (!m_streamer.readInt32(count))
        return false;
    // A zero or negative count is an empty body and succeeds, whereas the lists in readObject
    // treat a negative count as malformed.
    if (count < 1)
        return true;
    if (!fits(count, kMinEntryBytes))
        return false;
    AttributeList& list = set.getList();
    for (std::int32_t index = 0; index < count; ++index) {
        String name;
        static_cast<void>(readString(name, m_streamer)); // an unreadable name reads as empty
        // A name with no 8-bit form becomes empty instead of ending the read, since the kind and
        // payload must still be consumed for the next entry to start in the right place.
        if (!name.convertTo8Bit())
            name.assign("");
        std::uint16_t kind = 0;
        if (!m_streamer.readUInt16(kind))
            return false;
        switch (kind) {
        case FAttributeValue::kInt: {
            std::int64_t value = 0;
            if (!m_streamer.readInt64(value))
                return false;
            list.setInt(name.text8(), value, AttributeList::kAddAppend);
            break;
        }
        case FAttributeValue::kFloat: {
            double value = 0;
            if (!m_streamer.readDouble(value))
                return false;
            list.setFloat(name.text8(), value, AttributeList::kAddAppend);
            break;
        }
        case FAttributeValue::kText: {
            String text;
            if (!readString(text, m_streamer))
                return false;
            // Empty text makes no entry, so a later look-up finds the name absent rather than
            // holding an empty string.
            if (text.length() == 0)
                break;
            // The false argument asks for a copy rather than a borrowed pointer; the buffer
            // belongs to the local text and is gone after this case.
            if (text.isWide())
                list.setWideString(name.text8(), text.text16(), false, AttributeList::kAddAppend);
            else
                list.setString(name.text8(), text.text8(), false, AttributeList::kAddAppend);
            break;
        }
        case FAttributeValue::kObject:
            if (!readObject(set, name.text8(), depth))
                return false;
            break;
        default:
            break;
        }
    }
    return true;
}

// The list forms check their count against the bytes left before building anything, using the
// least one item can take: 8 for an integer or double, 2 for the tag of an object list item. Depth
// is passed on as it stands to readRecord and readMadeObject, which add the level themselves.
bool FBinArchive::readObject(FAttributes& set, const char* name, std::int32_t depth)
{
    std::uint16_t subType = 0;
    if (!m_streamer.readUInt16(subType))
        return false;
    AttributeList& list = set.getList();
    std::int32_t count = 0;
    switch (subType) {
    case kNestedSet: {
        // A nested body that fails leaves the stream out of step: the whole body fails.
        auto nested = makeObject<FAttributes>();
        // The set is handed over only once its body has been read in full; on failure the local
        // pointer still owns it and frees it.
        return readBody(*nested, depth + 1) && list.setObject(name, nested.take(), Ownership::Adopt);
    }
    case kSubList: {
        // Even an empty nested body has its int32 count, hence 4 bytes per item: with 10 bytes
        // left, 10 / 4 is 2, so a count of 3 is refused.
        if (!m_streamer.readInt32(count) || count < 0 || !fits(count, 4))
            return false;
        auto sets = makeObject<FSubList>();
        for (std::int32_t item = 0; item < count; ++item) {
            auto nested = makeObject<FAttributes>();
            if (!readBody(*nested, depth + 1) || !sets->append(nested.take()))
                return false;
        }
        list.setObject(name, sets.take(), Ownership::Adopt, AttributeList::kAddAppend);
        return true;
    }
    case kIntList:
        if (!m_streamer.readInt32(count) || count < 0 || !fits(count, 8))
            return false;
        // Items go through the set one by one, so a count of 0 leaves no entry for the name, while
        // the text, object and nested set lists are stored even when empty.
        for (std::int32_t item = 0; item < count; ++item) {
            std::int64_t value = 0;
            if (!m_streamer.readInt64(value))
                return false;
            if (!set.appendInt(name, value))
                return false;
        }
        return true;
    case kFloatList:
        if (!m_streamer.readInt32(count) || count < 0 || !fits(count, 8))
            return false;
        for (std::int32_t item = 0; item < count; ++item) {
            double value = 0;
            if (!m_streamer.readDouble(value))
                return false;
            if (!set.appendFloat(name, value))
                return false;
        }
        return true;
    case kStringList:
    case kUtf8StringList: {
        if (!m_streamer.readInt32(count) || count < 0 || !fits(count, kMinTextBytes))
            return false;
        auto texts = makeObject<FStringList>(true);
        for (std::int32_t item = 0; item < count; ++item) {
            String text;
            if (!readString(text, m_streamer))
                return false;
            // Narrow text is read as UTF-8 or in the system code page, depending on the sub-type,
            // and one that cannot be converted fails the body. Empty text skips the conversion and
            // is appended as a literal below, so text16 is asked only of text that is wide.
            if (!text.isWide() && text.length() > 0
                && !text.convertTo16Bit(subType == kUtf8StringList ? CodePage::UTF8 : CodePage::System))
                return false;
            texts->append(text.length() > 0 ? text.text16() : u"");
        }
        list.setObject(name, texts.take(), Ownership::Adopt, AttributeList::kAddAppend);
        return true;
    }
    case kBytes: {
        if (!m_streamer.readInt32(count) || count < 0 || !fits(count, 1))
            return false;
        // A count of 0 skips the copy and still stores an empty stream, so the name is present.
        // The count is known not to be negative here, so the cast to unsigned keeps its value.
        auto bytes = makeObject<FMemoryStream>();
        // Memory grows only with the bytes that really come.
        if (count > 0 && !FStream::copyStream(m_streamer, *bytes, std::uint32_t(count)))
            return false;
        // The copy leaves the position after the last byte written; whoever reads the value
        // expects to start at the first.
        bytes->rewind();
        list.setObject(name, bytes.take(), Ownership::Adopt, AttributeList::kAddAppend);
        return true;
    }
    case kRecord: {
        auto instance = readRecord(depth);
        return instance && list.setObject(name, instance.take(), Ownership::Adopt, AttributeList::kAddAppend);
    }
    case kReference: {
        auto reference = readReference();
        if (!reference)
            return false;
        list.setObject(name, reference.take(), Ownership::Adopt, AttributeList::kAddAppend);
        return true;
    }
    case kObjectList: {
        if (!m_streamer.readInt32(count) || count < 0 || !fits(count, 2))
            return false;
        auto objects = makeObject<FObjectList>(true);
        for (std::int32_t item = 0; item < count; ++item) {
            std::uint16_t tag = 0;
            if (!m_streamer.readUInt16(tag))
                return false;
            // An item with an unknown tag is passed over after its two bytes, so the list can be
            // shorter than count. A reference to ID 0 is not dropped: it takes its place as a
            // placeholder and keeps the later items at their positions.
            IPtr<CmObject> placeholder;
            if (tag == kRecord)
                placeholder = IPtr<CmObject>(readRecord(depth));
            else if (tag == kReference)
                placeholder = IPtr<CmObject>(readReference());
            else
                continue;
            if (!placeholder || !objects->append(placeholder.take()))
                return false;
        }
        list.setObject(name, objects.take(), Ownership::Adopt, AttributeList::kAddAppend);
        return true;
    }
    case kOwnerObjects: {
        if (!m_owner || !m_streamer.readInt32(count) || count < 0 || !fits(count, 4))
            return false;
        auto objects = makeObject<FObjectList>(true);
        for (std::int32_t item = 0; item < count; ++item) {
            IPtr<CmObject> object = m_owner->readObject(nullptr, true);
            // A null object alone does not tell a skipped object from data that ran out. Only a
            // stream failure ends the read; otherwise the null is left out and the next object
            // follows.
            if (m_owner->checkStream() == FArchive::kStreamFailure)
                return false;
            if (object)
                static_cast<void>(objects->append(object.take())); // never null here
        }
        list.setObject(name, objects.take(), Ownership::Adopt, AttributeList::kAddAppend);
        return true;
    }
    case kOwnerObject: {
        if (!m_owner)
            return false;
        IPtr<CmObject> object = m_owner->readObject(nullptr, true);
        if (m_owner->checkStream() == FArchive::kStreamFailure)
            return false;
        if (object)
            list.setObject(name, object.take(), Ownership::Adopt);
        return true;
    }
    case kMadeObjects: {
        if (!m_streamer.readInt32(count) || count < 0 || !fits(count, 8))
            return false;
        auto objects = makeObject<FObjectList>(true);
        for (std::int32_t item = 0; item < count; ++item) {
            IPtr<CmObject> object;
            // False means broken data. An object that could not be made comes back null with true,
            // its bytes already consumed, so the list goes on without it.
            if (!readMadeObject(object, depth))
                return false;
            if (object)
                static_cast<void>(objects->append(object.take())); // never null here
        }
        list.setObject(name, objects.take(), Ownership::Adopt, AttributeList::kAddAppend);
        return true;
    }
    case kMadeObject: {
        IPtr<CmObject> object;
        if (!readMadeObject(object, depth))
            return false;
        if (object)
            list.setObject(name, object.take(), Ownership::Adopt);
        return true;
    }
    default:
        return true;
    }
}

IPtr<FXmlInstance> FBinArchive::readRecord(std::int32_t depth)
{
    String className;
    std::uint64_t id = 0;
    // The fields are read in stream order and the test stops at the first failure. A record under
    // ID 0 would give null references an instance to be tied to.
    if (!readString(className, m_streamer) || !className.convertTo8Bit() || !m_streamer.readUInt64(id) || id == 0)
        return {};
    auto state = makeObject<FAttributes>();
    if (!readBody(*state, depth + 1))
        return {};
    const char* name = className.text8();
    // The class check is made now and its answer travels with the placeholder, which makes its
    // object later. The instance is entered only after its body is read, so a reference to ID 5
    // inside record 5 does not find it yet and is queued as not holding.
    auto instance = makeObject<FXmlInstance>(id, name, std::move(state), mayCreate(name));
    // The first complete record of an ID is the one its references find.
    m_instances.emplace(id, instance);
    return instance;
}

IPtr<FXmlReference> FBinArchive::readReference()
{
    std::uint64_t id = 0;
    if (!m_streamer.readUInt64(id))
        return {};
    return referTo(id);
}

// The queue and the caller share one reference object, so tying it later also changes the one
// already stored in a list. A reference to 7 is queued with true when record 7 is complete and
// will hold it; read earlier, it is queued with false and will only watch.
IPtr<FXmlReference> FBinArchive::referTo(std::uint64_t id)
{
    auto reference = makeObject<FXmlReference>(id);
    // Only an instance complete before the reference may be held: a reference that a record
    // holds can then never lead back to that record.
    m_pending.push_back({ reference, m_instances.count(id) != 0 });
    return reference;
}

bool FBinArchive::readMadeObject(IPtr<CmObject>& object, std::int32_t depth)
{
    String className;
    if (!readString(className, m_streamer) || !className.convertTo8Bit())
        return false;
    auto state = makeObject<FAttributes>();
    // The body is read before the class is looked at, so a refused or unknown class still leaves
    // the stream at the next item.
    if (!readBody(*state, depth + 1))
        return false;
    const char* name = className.text8();
    const ClassFactory* factory = ClassFactory::instance(true);
    // The class check comes first, so a name that is not allowed never reaches the factory and no
    // object of it is constructed.
    if (mayCreate(name) && factory)
        object = castObject<CmObject>(factory->createByName(name));
    // A refused class, an absent factory, an unknown name and an object that is not a CmObject all
    // end here. They are reported, and the read goes on.
    if (!object) {
        FAttributeArchiveBase::reportError(FArchive::kClassNotCreatable, name);
        return true;
    }
    // References inside the state are still untied at this point, because tying waits for the
    // outermost body. An object that rejects its state is dropped without a report, and the caller
    // sees the same null as for one that could not be made.
    if (!object->restoreAttributes(*state))
        object = nullptr;
    return true;
}
