#include "attributes/archives/FBinArchive.h"

#include "attributes/FAttrBuffer.h"
#include "attributes/FAttributes.h"
#include "attributes/archives/FAttributeArchiveBase.h"
#include "attributes/archives/FXmlReference.h"
#include "attributes/detail/AsType.h"
#include "attributes/detail/ByteValue.h"
#include "attributes/lists/FFloatList.h"
#include "attributes/lists/FIntList.h"
#include "attributes/lists/FObjectList.h"
#include "attributes/lists/FStringList.h"
#include "attributes/lists/FSubList.h"
#include "core/base/ClassFactory.h"
#include "core/text/String.h"
#include "files/archives/FArchive.h"
#include "files/streams/FMemoryStream.h"
#include "files/streams/ISizeableStream.h"
#include "objects/CmBuffer.h"
#include "objects/IObjectArchive.h"
#include "objects/StringRecord.h"

#include <algorithm>

using Attributes::detail::asType;
using Attributes::detail::bytesOf;

namespace {

enum SubType : std::uint16_t {
    kIntList = 2,
    kFloatList = 3,
    kStringList = 4,
    kSubList = 5,
    kNestedSet = 6,
    kBytes = 7,
    kUtf8StringList = 41,
    kOwnerObjects = 1,
    kOwnerObject = 8,
    kRecord = 20,
    kReference = 21,
    kMadeObjects = 101,
    kMadeObject = 108,
    kObjectList = 201,
};

constexpr std::int64_t kMinEntryBytes = 4 + 2;
constexpr std::int64_t kMinTextBytes = 4;

std::int64_t bytesLeftIn(FStream& stream)
{
    const auto sizeable = queryAs<ISizeableStream>(static_cast<FObject*>(&stream));
    std::int64_t size = 0;
    if (!sizeable || sizeable->getStreamSize(&size) != kResultOk)
        return -1;
    const std::int64_t position = stream.tell();
    return position < 0 ? -1 : std::max<std::int64_t>(size - position, 0);
}

// A text field in its width.
bool writeTextOf(FStreamer& stream, String& text)
{
    return text.isWide() ? writeWideText(stream, text.text16()) : writeText(stream, text.text8());
}

} // namespace

FBinArchive::FBinArchive(FStream& stream, std::vector<const char*> allowedClasses)
    : m_streamer(stream)
    , m_stream(&stream)
    , m_allowed(std::move(allowedClasses))
{ }

FBinArchive::FBinArchive(IObjectArchive& owner)
    : m_streamer(owner.getStreamer())
    , m_owner(&owner)
{ }

FBinArchive::~FBinArchive() = default;

bool FBinArchive::mayCreate(const char* className)
{
    if (m_owner)
        return m_owner->mayCreate(className);
    const ClassFactory* factory = ClassFactory::instance(false);
    const MetaClass* record = factory && className ? factory->findByName(className) : nullptr;
    if (!record)
        return false;
    // By the create function, so that an alias of an allowed class is allowed.
    return std::any_of(m_allowed.begin(), m_allowed.end(), [&](const char* allowed) {
        const MetaClass* allowedRecord = factory->findByName(allowed);
        return allowedRecord && allowedRecord->getCreateFunction() == record->getCreateFunction();
    });
}

bool FBinArchive::fits(std::int64_t count, std::int64_t itemBytes)
{
    const std::int64_t left = m_owner ? m_owner->getBytesLeft() : bytesLeftIn(*m_stream);
    return left < 0 || count <= left / itemBytes;
}

bool FBinArchive::writeAttributes(FAttributes& set)
{
    m_written.clear();
    m_held.clear();
    m_nextId = 1;
    return writeBody(set, 0);
}

bool FBinArchive::readAttributes(FAttributes& set)
{
    m_instances.clear();
    m_pending.clear();
    if (!readBody(set, 0))
        return false;
    tieReferences();
    return true;
}

void FBinArchive::tieReferences()
{
    for (const auto& reference : m_pending) {
        const auto found = m_instances.find(reference->getID());
        if (found != m_instances.end())
            reference->setTarget(found->second);
    }
    m_pending.clear();
}

bool FBinArchive::writeBody(FAttributes& set, std::int32_t depth)
{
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
            written = !entry->getObject() || writeObject(*entry->getObject(), depth);
            break;
        default:
            break;
        }
        if (!written)
            return false;
    }
    return true;
}

bool FBinArchive::writeObject(CmObject& object, std::int32_t depth)
{
    if (object.isA(FAttributes::kClassName))
        return m_streamer.writeUInt16(kNestedSet) && writeBody(static_cast<FAttributes&>(object), depth + 1);
    if (auto* list = asType<FAttrList>(&object)) {
        list->setCursor(0);
        const std::int32_t count = list->count();
        if (object.isA(FObjectList::kClassName)) {
            const auto& objects = static_cast<FObjectList&>(object);
            if (!m_streamer.writeUInt16(kObjectList) || !m_streamer.writeInt32(count))
                return false;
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
        return false;
    }
    const void* bytes = nullptr;
    std::int64_t size = 0;
    if (bytesOf(object, bytes, size)) {
        if (size > INT32_MAX || size < 0)
            return false;
        return m_streamer.writeUInt16(kBytes) && m_streamer.writeInt32(std::int32_t(size))
            && m_streamer.writeRaw(bytes, std::int32_t(size)) == size;
    }
    return writeItem(&object, depth);
}

bool FBinArchive::writeItem(CmObject* object, std::int32_t depth)
{
    // A reference stands for its target.
    if (auto* reference = asType<FXmlReference>(object))
        object = reference->getTarget();
    if (!object)
        return m_streamer.writeUInt16(kReference) && m_streamer.writeUInt64(0);
    if (const auto written = m_written.find(object); written != m_written.end())
        return m_streamer.writeUInt16(kReference) && m_streamer.writeUInt64(written->second);
    // Entered before its state is written, so that an object that refers back to itself is
    // written as a reference.
    const std::uint64_t id = m_nextId++;
    m_written.emplace(object, id);
    m_held.emplace_back(object);
    return m_streamer.writeUInt16(kRecord) && writeRecord(*object, id, depth);
}

bool FBinArchive::writeRecord(CmObject& object, std::uint64_t id, std::int32_t depth)
{
    if (depth + 1 >= kMaxNesting)
        return false;
    if (auto* instance = asType<FXmlInstance>(&object)) {
        if (FAttributes* carried = instance->getAttributes()) {
            const IPtr<FAttributes> held = carried;
            return writeText(m_streamer, const_cast<String&>(instance->getStoredClassName()).text8())
                && m_streamer.writeUInt64(id) && writeBody(*held, depth + 1);
        }
        CmObject* made = instance->getObject();
        return made && writeRecord(*made, id, depth);
    }
    auto state = makeObject<FAttributes>();
    if (!object.storeAttributes(*state))
        return false;
    const MetaClass* record = object.getMetaClass();
    const char* className = record && record->getPersistentName() ? record->getPersistentName() : object.getClassName();
    return writeText(m_streamer, className) && m_streamer.writeUInt64(id) && writeBody(*state, depth + 1);
}

bool FBinArchive::readBody(FAttributes& set, std::int32_t depth)
{
    if (depth >= kMaxNesting)
        return false;
    std::int32_t count = 0;
    if (!m_streamer.readInt32(count))
        return false;
    if (count < 1)
        return true;
    if (!fits(count, kMinEntryBytes))
        return false;
    AttributeList& list = set.getList();
    for (std::int32_t index = 0; index < count; ++index) {
        String name;
        static_cast<void>(readString(name, m_streamer)); // an unreadable name reads as empty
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
            if (text.length() == 0)
                break;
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

bool FBinArchive::readObject(FAttributes& set, const char* name, std::int32_t depth)
{
    std::uint16_t subType = 0;
    if (!m_streamer.readUInt16(subType))
        return false;
    AttributeList& list = set.getList();
    std::int32_t count = 0;
    switch (subType) {
    case kNestedSet: {
        auto nested = makeObject<FAttributes>();
        // A nested body that fails is dropped; reading goes on after it.
        if (readBody(*nested, depth + 1))
            list.setObject(name, nested.take(), AttributeOwnership::Adopt);
        return true;
    }
    case kSubList: {
        if (!m_streamer.readInt32(count) || count < 0 || !fits(count, 4))
            return false;
        auto sets = makeObject<FSubList>();
        for (std::int32_t item = 0; item < count; ++item) {
            auto nested = makeObject<FAttributes>();
            if (!readBody(*nested, depth + 1) || !sets->append(nested.take()))
                return false;
        }
        list.setObject(name, sets.take(), AttributeOwnership::Adopt, AttributeList::kAddAppend);
        return true;
    }
    case kIntList:
        if (!m_streamer.readInt32(count) || count < 0 || !fits(count, 8))
            return false;
        for (std::int32_t item = 0; item < count; ++item) {
            std::int64_t value = 0;
            if (!m_streamer.readInt64(value))
                return false;
            set.appendInt(name, value);
        }
        return true;
    case kFloatList:
        if (!m_streamer.readInt32(count) || count < 0 || !fits(count, 8))
            return false;
        for (std::int32_t item = 0; item < count; ++item) {
            double value = 0;
            if (!m_streamer.readDouble(value))
                return false;
            set.appendFloat(name, value);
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
            if (!text.isWide() && text.length() > 0
                && !text.convertTo16Bit(subType == kUtf8StringList ? CodePage::UTF8 : CodePage::System))
                return false;
            texts->append(text.length() > 0 ? text.text16() : u"");
        }
        list.setObject(name, texts.take(), AttributeOwnership::Adopt, AttributeList::kAddAppend);
        return true;
    }
    case kBytes: {
        if (!m_streamer.readInt32(count) || count < 0 || !fits(count, 1))
            return false;
        auto bytes = makeObject<FMemoryStream>();
        // Memory grows only with the bytes that really come.
        if (count > 0 && !FStream::copyStream(m_streamer, *bytes, std::uint32_t(count)))
            return false;
        bytes->rewind();
        list.setObject(name, bytes.take(), AttributeOwnership::Adopt, AttributeList::kAddAppend);
        return true;
    }
    case kRecord:
        // A record that cannot be read is dropped; reading goes on after it.
        if (auto instance = readRecord(depth))
            list.setObject(name, instance.take(), AttributeOwnership::Adopt, AttributeList::kAddAppend);
        return true;
    case kReference: {
        auto reference = readReference();
        if (!reference)
            return false;
        list.setObject(name, reference.take(), AttributeOwnership::Adopt, AttributeList::kAddAppend);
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
        list.setObject(name, objects.take(), AttributeOwnership::Adopt, AttributeList::kAddAppend);
        return true;
    }
    case kOwnerObjects: {
        if (!m_owner || !m_streamer.readInt32(count) || count < 0 || !fits(count, 4))
            return false;
        auto objects = makeObject<FObjectList>(true);
        for (std::int32_t item = 0; item < count; ++item) {
            IPtr<CmObject> object = m_owner->readObject(nullptr, true);
            if (m_owner->checkStream() == FArchive::kStreamFailure)
                return false;
            if (object)
                static_cast<void>(objects->append(object.take())); // never null here
        }
        list.setObject(name, objects.take(), AttributeOwnership::Adopt, AttributeList::kAddAppend);
        return true;
    }
    case kOwnerObject: {
        if (!m_owner)
            return false;
        IPtr<CmObject> object = m_owner->readObject(nullptr, true);
        if (m_owner->checkStream() == FArchive::kStreamFailure)
            return false;
        if (object)
            list.setObject(name, object.take(), AttributeOwnership::Adopt);
        return true;
    }
    case kMadeObjects: {
        if (!m_streamer.readInt32(count) || count < 0 || !fits(count, 8))
            return false;
        auto objects = makeObject<FObjectList>(true);
        for (std::int32_t item = 0; item < count; ++item) {
            IPtr<CmObject> object;
            if (!readMadeObject(object, depth))
                return false;
            if (object)
                static_cast<void>(objects->append(object.take())); // never null here
        }
        list.setObject(name, objects.take(), AttributeOwnership::Adopt, AttributeList::kAddAppend);
        return true;
    }
    case kMadeObject: {
        IPtr<CmObject> object;
        if (!readMadeObject(object, depth))
            return false;
        if (object)
            list.setObject(name, object.take(), AttributeOwnership::Adopt);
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
    if (!readString(className, m_streamer) || !className.convertTo8Bit() || !m_streamer.readUInt64(id))
        return {};
    auto state = makeObject<FAttributes>();
    if (!readBody(*state, depth + 1))
        return {};
    const char* name = className.text8();
    auto instance = makeObject<FXmlInstance>(id, name, std::move(state), mayCreate(name));
    m_instances.emplace(id, instance);
    return instance;
}

IPtr<FXmlReference> FBinArchive::readReference()
{
    std::uint64_t id = 0;
    if (!m_streamer.readUInt64(id))
        return {};
    auto reference = makeObject<FXmlReference>(id);
    m_pending.push_back(reference);
    return reference;
}

bool FBinArchive::readMadeObject(IPtr<CmObject>& object, std::int32_t depth)
{
    String className;
    if (!readString(className, m_streamer) || !className.convertTo8Bit())
        return false;
    auto state = makeObject<FAttributes>();
    if (!readBody(*state, depth + 1))
        return false;
    const char* name = className.text8();
    const ClassFactory* factory = ClassFactory::instance(true);
    if (mayCreate(name) && factory)
        object = castObject<CmObject>(factory->createByName(name));
    if (!object) {
        FAttributeArchiveBase::reportError(FArchive::kClassNotCreatable, name);
        return true;
    }
    if (!object->restoreAttributes(*state))
        object = nullptr;
    return true;
}
