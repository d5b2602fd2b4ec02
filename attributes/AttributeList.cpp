/*
 * Keeps named values in a reference-counted container and moves them to and from an archive. The
 * setters go through setOrAdd, which changes the entry found by name or builds a new one and
 * passes it to add. The container is created by entries() on first need, while the reading methods
 * treat a missing one as an empty list. Since lists can hold the same container, a change made
 * through one is seen through the others.
 */
#include "attributes/AttributeList.h"

#include "core/streaming/FStreamer.h"
#include "files/archives/FArchive.h"
#include "files/streams/FStream.h"
#include "objects/CmArray.h"
#include "objects/CmOrderedArray.h"

namespace {

constexpr std::int32_t kGrowthStep = 10;
// The shortest entry record: an empty name's length and a flag word.
constexpr std::int64_t kMinEntryBytes = 4 + 2;

// The kind is tested as well as the mark: setPointer on an existing entry keeps that entry's
// marks, so it can be a pointer without kNotArchived.
bool isArchived(const FAttributeValue& entry)
{
    return !(entry.getFlags() & (FAttributeValue::kNotArchived | FAttributeValue::kPointer));
}

} // namespace

AttributeList::AttributeList(Order order)
    : m_order(order)
{ }

std::uint16_t AttributeList::ownershipBits(Ownership ownership)
{
    switch (ownership) {
    case Ownership::Adopt:
        return FAttributeValue::kAdopted;
    case Ownership::Share:
        return FAttributeValue::kShared;
    // No bits means that the entry neither adds nor releases a reference.
    default:
        return 0;
    }
}

// kAddAppend has no mark, as it only steers how the entry is added. For example, kAddNotArchived |
// kAddAppend gives just kNotArchived.
std::uint16_t AttributeList::marksOf(std::int32_t addFlags)
{
    std::uint16_t marks = 0;
    if (addFlags & kAddNotArchived)
        marks |= FAttributeValue::kNotArchived;
    if (addFlags & kAddNotCopied)
        marks |= FAttributeValue::kNotCopied;
    if (addFlags & kAddUnshared)
        marks |= FAttributeValue::kUnshared;
    return marks;
}

// Only callers about to add or share may use this, because it creates the container and so makes
// exists() true.
CmContainer& AttributeList::entries()
{
    if (!m_entries) {
        if (m_order == Order::Sorted)
            m_entries = IPtr<CmContainer>(makeObject<CmOrderedArray>(0, kGrowthStep));
        else
            m_entries = IPtr<CmContainer>(makeObject<CmArray>(0, kGrowthStep));
        // The container must own its entries, since add() gives it the only reference to each.
        m_entries->setOwnership(Ownership::Adopt);
    }
    return *m_entries;
}

std::int32_t AttributeList::count() const
{
    return m_entries ? m_entries->count() : 0;
}

// The cast relies on add() being the one way in, which takes nothing but FStringIDAttribute
// entries.
FStringIDAttribute* AttributeList::at(std::int32_t index) const
{
    return m_entries ? static_cast<FStringIDAttribute*>(m_entries->at(index)) : nullptr;
}

FStringIDAttribute* AttributeList::find(const char* name) const
{
    if (!m_entries)
        return nullptr;
    const auto key = FStringIDAttribute::keyFor(name);
    return static_cast<FStringIDAttribute*>(m_entries->find(&key));
}

std::int32_t AttributeList::indexOf(const char* name) const
{
    if (!m_entries)
        return -1;
    const auto key = FStringIDAttribute::keyFor(name);
    return m_entries->indexOf(&key);
}

bool AttributeList::add(IPtr<FStringIDAttribute> entry)
{
    if (!entry)
        return false;
    // The reference leaves the smart pointer here, so from now on either the container owns it or
    // it must be released by hand.
    FStringIDAttribute* adopted = entry.take();
    if (entries().add(adopted))
        return true;
    // The container refused the entry and did not take the reference; without this release the
    // entry would leak.
    adopted->release();
    return false;
}

// Finds or makes the entry and lets apply store the value in it. The add flags' marks reach new
// entries only; an existing entry keeps its own, because the value setters preserve entry marks.
template <typename Apply> bool AttributeList::setOrAdd(const char* name, std::int32_t addFlags, Apply apply)
{
    if (!(addFlags & kAddAppend))
        if (FStringIDAttribute* entry = find(name)) {
            apply(*entry);
            return true;
        }
    auto entry = makeObject<FStringIDAttribute>(name);
    entry->setMarks(marksOf(addFlags));
    // The value is stored before the entry is added, so holders of the container never see an
    // entry without its value.
    apply(*entry);
    return add(std::move(entry));
}

bool AttributeList::setInt(const char* name, std::int64_t value, std::int32_t addFlags)
{
    return setOrAdd(name, addFlags, [value](FAttributeValue& entry) { entry.setInt(value); });
}

bool AttributeList::setFloat(const char* name, double value, std::int32_t addFlags)
{
    return setOrAdd(name, addFlags, [value](FAttributeValue& entry) { entry.setFloat(value); });
}

bool AttributeList::setString(const char* name, const char* text, bool borrow, std::int32_t addFlags)
{
    return setOrAdd(name, addFlags, [text, borrow](FAttributeValue& entry) { entry.setString(text, borrow); });
}

bool AttributeList::setWideString(const char* name, const char16_t* text, bool borrow, std::int32_t addFlags)
{
    return setOrAdd(name, addFlags, [text, borrow](FAttributeValue& entry) { entry.setWideString(text, borrow); });
}

bool AttributeList::setObject(const char* name, CmObject* object, Ownership ownership, std::int32_t addFlags)
{
    // Null counts as success even if the name was absent. With kAddAppend it changes nothing, so
    // earlier entries of the name stay.
    if (!object) {
        if (!(addFlags & kAddAppend))
            static_cast<void>(remove(name)); // an absent name has nothing to remove
        return true;
    }
    const std::uint16_t bits = ownershipBits(ownership);
    return setOrAdd(name, addFlags, [object, bits](FAttributeValue& entry) { entry.setObject(object, bits); });
}

bool AttributeList::setUnknown(const char* name, FUnknown* unknown, Ownership ownership, std::int32_t addFlags)
{
    if (!unknown) {
        if (!(addFlags & kAddAppend))
            static_cast<void>(remove(name)); // an absent name has nothing to remove
        return true;
    }
    const std::uint16_t bits = ownershipBits(ownership);
    return setOrAdd(name, addFlags, [unknown, bits](FAttributeValue& entry) { entry.setUnknown(unknown, bits); });
}

bool AttributeList::setPointer(const char* name, void* pointer, std::int32_t addFlags)
{
    // The added flag marks a new entry only; for an existing one, isArchived() goes by the pointer
    // kind.
    return setOrAdd(name, addFlags | kAddNotArchived, [pointer](FAttributeValue& entry) { entry.setPointer(pointer); });
}

bool AttributeList::remove(const char* name)
{
    const std::int32_t index = indexOf(name);
    return index >= 0 && removeAt(index);
}

bool AttributeList::removeAt(std::int32_t index)
{
    return m_entries && m_entries->removeAt(index);
}

// Empties the container but keeps it: exists() stays true and lists sharing it become empty too,
// whereas reset() lets go of it for this list alone.
void AttributeList::removeAll()
{
    if (m_entries)
        m_entries->removeAll();
}

void AttributeList::shareWith(AttributeList& other)
{
    // The container must exist before it is copied; otherwise both lists would hold null and later
    // create separate ones.
    other.entries();
    m_entries = other.m_entries;
}

// Counts in a first pass because the count precedes the records. Both passes use isArchived(),
// which keeps the count and the records in step: five entries, one a pointer and one marked
// kNotArchived, give a count of 3 and three records. A failure midway leaves the earlier records
// in the stream.
bool AttributeList::write(FArchive& archive) const
{
    if (!archive.getStream())
        return false;
    std::int32_t archived = 0;
    for (std::int32_t index = 0; index < count(); ++index)
        if (isArchived(*at(index)))
            ++archived;
    if (!archive.getStreamer().writeInt32(archived)) {
        static_cast<void>(archive.checkStream()); // records the failure; the result says it
        return false;
    }
    for (std::int32_t index = 0; index < count(); ++index)
        if (isArchived(*at(index)) && !at(index)->writeTo(archive))
            return false;
    return true;
}

bool AttributeList::read(FArchive& archive)
{
    if (!archive.getStream())
        return false;
    std::int32_t count = 0;
    if (!archive.getStreamer().readInt32(count)) {
        archive.reportError(FArchive::kStreamFailure); // a short read, whatever the stream says
        return false;
    }
    // A negative count is treated like 0.
    if (count <= 0)
        return true;
    const std::int64_t bytesLeft = archive.getBytesLeft();
    // Bounds the count before anything is allocated: with 600 bytes left at most 600 / 6 = 100
    // entries fit, so 101 is refused. A negative bytesLeft skips the test.
    if (bytesLeft >= 0 && count > bytesLeft / kMinEntryBytes) {
        archive.reportError(FArchive::kStreamFailure);
        return false;
    }
    // The old entries go only once the count is accepted. A failure after this point leaves the
    // entries read so far.
    entries().removeAll();
    FStream& stream = *archive.getStream();
    for (std::int32_t read = 0; read < count; ++read) {
        const std::int64_t start = stream.tell();
        auto entry = makeObject<FStringIDAttribute>();
        if (entry->readFrom(archive)) {
            static_cast<void>(add(std::move(entry))); // a non-null entry is always added
            continue;
        }
        // A record that consumed nothing means the stream has ended; one that failed where the data
        // ends was cut there. Either way the data is incomplete: no entry to pass over.
        if (stream.tell() == start || archive.getBytesLeft() == 0)
            archive.reportError(FArchive::kStreamFailure);
        const std::int32_t status = archive.checkStream();
        if (status == FArchive::kStreamFailure || status == FArchive::kBadValue)
            return false;
        // The status must be reset before the next record, since readValue() judges success by
        // checkStream().
        archive.clearStatus();
    }
    return true;
}
