/*
 * Turns a graph of objects into a run of tagged slots and rebuilds the graph from them. Writing
 * runs from writeObject through writeClass to the object's own writeTo, which may call writeObject
 * again for what it holds; reading mirrors this from readObject through readClass to readNew,
 * readFrom and back, or ends in readReference. Both sides must number classes and shared objects
 * in the same order, because the writer's number is the reader's index into m_loaded. A refused
 * class or object therefore still takes its entry.
 */
#include "files/archives/FSimpleArchive.h"

#include "core/base/ClassFactory.h"
#include "files/streams/FStream.h"
#include "files/streams/ISizeableStream.h"
#include "objects/CmObject.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// The top bit makes a class tag negative as an int32, so a sign test parts it from null and object
// references: class number 5 goes out as 0x80000005.
constexpr std::uint32_t kClassReferenceBit = 0x80000000u;

// Counts one level of nesting for as long as it lives.
class Nesting {
public:
    // The pre-increment yields the counter itself, so the reference binds to the archive's m_depth
    // and the destructor lowers it on every return path.
    explicit Nesting(std::int32_t& depth)
        : m_depth(++depth)
    { }
    ~Nesting() { --m_depth; }
    Nesting(const Nesting&) = delete;
    Nesting& operator=(const Nesting&) = delete;

private:
    std::int32_t& m_depth;
};

} // namespace

FSimpleArchive::FSimpleArchive(
    FStream& stream, Mode mode, const std::vector<const char*>& allowedClasses, IArchiveErrorHandler* errorHandler)
    : FArchive(&stream, mode, errorHandler)
{
    if (mode != kReading)
        return;
    m_loaded.reserve(4096);
    m_loaded.emplace_back();
    const ClassFactory* factory = ClassFactory::instance(true);
    // Names that are not found and classes without a create function are passed over, so with an
    // empty list nothing can be created.
    for (const char* name : allowedClasses)
        if (const MetaClass* record = factory ? factory->findByName(name) : nullptr)
            if (record->getCreateFunction())
                m_allowed.push_back(record->getCreateFunction());
}

std::int32_t FSimpleArchive::indexOf(const void* objectOrClass) const
{
    const auto found = m_written.find(objectOrClass);
    return found == m_written.end() ? 0 : found->second;
}

void FSimpleArchive::enter(const void* objectOrClass)
{
    // The counter moves on even when the address is already in the table, so both callers ask
    // indexOf first.
    m_written.emplace(objectOrClass, m_nextIndex++);
}

FStreamer& FSimpleArchive::getStreamer()
{
    return *getStream();
}

bool FSimpleArchive::failWriting()
{
    reportError(kStreamFailure);
    return false;
}

bool FSimpleArchive::writeClass(const MetaClass& record)
{
    FStreamer& stream = getStreamer();
    if (const std::int32_t number = indexOf(&record))
        return stream.writeInt32(static_cast<std::int32_t>(kClassReferenceBit | std::uint32_t(number)))
            || failWriting();
    // The zero counts towards the limit: 255 characters fit, 256 do not. Nothing has been written
    // at this point and no status is reported.
    const char* name = record.getPersistentName();
    // What could not be read back is not written.
    if (!name || std::strlen(name) + 1 > std::size_t(kMaxClassNameBytes))
        return false;
    if (!stream.writeInt32(kNewClassTag) || !stream.writeSizedString8(name) || !stream.writeInt16(record.getVersion()))
        return failWriting();
    // The class takes its number before the object does: in a fresh archive the first class
    // becomes 1 and its shared object 2.
    enter(&record);
    return true;
}

bool FSimpleArchive::writeObject(const CmObject* object, bool shared)
{
    if (getMode() != kWriting)
        return false;
    if (!object)
        return getStreamer().writeInt32(0) || failWriting();
    if (shared)
        if (const std::int32_t number = indexOf(object))
            return getStreamer().writeInt32(number) || failWriting();
    // Null and back-references have been answered above, so they can still be written at the depth
    // limit.
    if (m_depth >= kMaxDepth)
        return false;
    const Nesting nesting(m_depth);
    const MetaClass* record = object->getMetaClass();
    if (!record || !writeClass(*record))
        return false;
    // Entered before writeTo, so an object that reaches itself through its members writes a
    // back-reference instead of recursing.
    if (shared) {
        enter(object);
        m_writtenObjects.emplace_back(const_cast<CmObject*>(object));
    }
    return object->writeTo(*this) && checkStream() != kStreamFailure;
}

// Gives -1 when the size or position is unknown, and 0 rather than a negative count when the
// position lies past the end: size 100 at position 120 gives 0.
std::int64_t FSimpleArchive::getBytesLeft()
{
    FStream& stream = *getStream();
    const auto sizeable = queryAs<ISizeableStream>(static_cast<FObject*>(&stream));
    std::int64_t size = 0;
    if (!sizeable || sizeable->getStreamSize(&size) != kResultOk)
        return -1;
    const std::int64_t position = stream.tell();
    return position < 0 ? -1 : std::max<std::int64_t>(size - position, 0);
}

// Compares create functions, not names or records, which is how an alias sharing the function
// passes.
bool FSimpleArchive::isAllowed(const MetaClass* record) const
{
    return record && record->getCreateFunction()
        && std::find(m_allowed.begin(), m_allowed.end(), record->getCreateFunction()) != m_allowed.end();
}

const MetaClass* FSimpleArchive::readClass(std::int32_t& tag, std::int16_t& version)
{
    bool streamFailed = false;
    return readClass(tag, version, streamFailed);
}

const MetaClass* FSimpleArchive::readClass(std::int32_t& tag, std::int16_t& version, bool& streamFailed)
{
    FStreamer& stream = getStreamer();
    version = 0;
    streamFailed = true;
    if (!stream.readInt32(tag)) {
        reportError(kStreamFailure);
        return nullptr;
    }
    streamFailed = false;
    // Zero and positive tags are not class tags; the caller finds the value in tag and decides.
    if (tag >= 0)
        return nullptr;
    if (tag != kNewClassTag) {
        // A number that belongs to a shared object, or 0, passes the range check but yields a null
        // record, as those entries hold none.
        const std::size_t number = std::uint32_t(tag) & ~kClassReferenceBit;
        if (number >= m_loaded.size())
            return nullptr;
        version = m_loaded[number].version;
        return m_loaded[number].record;
    }
    std::int32_t length = 0;
    if (!stream.readInt32(length)) {
        streamFailed = true;
        reportError(kStreamFailure);
        return nullptr;
    }
    // The length comes from the stream and must be bounded before it is used to fill the fixed
    // buffer.
    if (length < 1 || length > kMaxClassNameBytes)
        return nullptr;
    char name[kMaxClassNameBytes];
    if (stream.readRaw(name, length) != length || !stream.readInt16(version)) {
        streamFailed = true;
        reportError(kStreamFailure);
        return nullptr;
    }
    // The last stored byte need not be zero, so the terminator is forced before the name is used
    // as text.
    name[length - 1] = '\0';
    const ClassFactory* factory = ClassFactory::instance(false);
    const MetaClass* record = factory ? factory->findByName(name) : nullptr;
    if (!isAllowed(record))
        record = nullptr;
    // Entered even when unknown, so that later numbers keep matching the writer's.
    m_loaded.push_back({ version, record, nullptr, false });
    return record;
}

// Needs a record with a create function; readClass returns only records that isAllowed has checked
// for one.
IPtr<CmObject> FSimpleArchive::create(const MetaClass& record) const
{
    const auto created = adopt(record.getCreateFunction()());
    return castObject<CmObject>(created.get());
}

IPtr<CmObject> FSimpleArchive::readObject(const char* expectedClassName, bool shared)
{
    clearStatus();
    if (getMode() != kReading || m_depth >= kMaxDepth) {
        reportError(kWrongObject);
        return {};
    }
    const Nesting nesting(m_depth);
    std::int32_t tag = 0;
    std::int16_t version = 0;
    bool streamFailed = false;
    const MetaClass* record = readClass(tag, version, streamFailed);
    if (streamFailed)
        return {};
    // The class is known and allowed, so the object's own data comes next in the stream.
    if (record)
        return readNew(*record, version, expectedClassName, shared);
    if (checkStream() == kStreamFailure || tag == 0)
        return {};
    // Negative tags of refused classes arrive here too and end as kWrongObject. The object's data
    // stays unread, so the stream does not stand at the next slot.
    return readReference(tag, expectedClassName);
}

IPtr<CmObject> FSimpleArchive::readNew(
    const MetaClass& record, std::int16_t version, const char* expectedClassName, bool shared)
{
    IPtr<CmObject> object = create(record);
    // The entry is made even for a refused object, so that later numbers keep matching.
    const std::size_t entry = m_loaded.size();
    if (shared)
        m_loaded.push_back({ 0, nullptr, object, true });
    if (!object || (expectedClassName && !object->isTypeOf(expectedClassName))) {
        if (shared)
            m_loaded[entry] = {};
        reportError(kWrongObject);
        return {};
    }
    // readFrom sees the version stored with its own class. Nested objects set theirs meanwhile, so
    // the outer one is put back, even after a failure.
    const std::int32_t outerVersion = getVersion();
    setVersion(version);
    const bool read = object->readFrom(*this);
    setVersion(outerVersion);
    // Looked up by index again, because nested reads may have grown m_loaded and moved its
    // entries.
    if (shared)
        m_loaded[entry].reading = false;
    if (!read) {
        // Emptied but not removed: later references to this number are refused, while the numbers
        // after it still match.
        if (shared)
            m_loaded[entry] = {};
        reportError(kStreamFailure);
        return {};
    }
    return object;
}

IPtr<CmObject> FSimpleArchive::readReference(std::int32_t tag, const char* expectedClassName)
{
    // The sign is tested before the cast, which would turn a negative tag into a huge index.
    const bool known = tag > 0 && std::size_t(tag) < m_loaded.size();
    const Loaded* entry = known ? &m_loaded[std::size_t(tag)] : nullptr;
    // Class entries hold no object, so a reference to a class number fails here as well.
    if (!entry || !entry->object || entry->reading
        || (expectedClassName && !entry->object->isTypeOf(expectedClassName))) {
        reportError(kWrongObject);
        return {};
    }
    return entry->object;
}
