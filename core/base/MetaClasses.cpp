/*
 * Keeps two hash tables of borrowed record pointers, one keyed by name and one by class ID, and
 * answers lookups from them. Adding and removing hold the mutex exclusively while lookups share
 * it, so a search never meets a half-changed table. A record sits in a table only if it has that
 * kind of key, and removal tests the same keys.
 */
#include "core/base/MetaClasses.h"

#include "core/base/FObject.h"
#include "core/base/MetaClass.h"
#include "core/text/ConstString.h"

#include <mutex>

namespace {

// Takes out the element of this very record; elements compare by name or ID, which several
// records may share.
template <typename Sorter> void removeRecord(THashTable<Sorter>& table, const MetaClass* record)
{
    auto iterator = table.newIterator();
    for (std::int32_t index = 0; !iterator->done(); ++index)
        if (iterator->next().record == record) {
            // Returning right after the removal keeps the iterator from walking a table that has
            // changed under it.
            table.removeAt(index);
            return;
        }
}

} // namespace

std::int32_t MetaClasses::SorterByName::hash(const SorterByName& element, std::int32_t bucketCount)
{
    return static_cast<std::int32_t>(hashString(element.name, static_cast<std::uint32_t>(bucketCount)));
}

bool operator==(const MetaClasses::SorterByName& first, const MetaClasses::SorterByName& second)
{
    return FObject::classNameEquals(first.name, second.name);
}

std::int32_t MetaClasses::SorterByCID::hash(const SorterByCID& element, std::int32_t bucketCount)
{
    const FUID& id = element.classId;
    // Unsigned words keep the bucket from going negative: 0, 0, 0xC0000000 and 0x46 sum to
    // 3221225542, which is bucket 2 of 20.
    const std::uint32_t sum = id.getLong1() + id.getLong2() + id.getLong3() + id.getLong4();
    return static_cast<std::int32_t>(sum % static_cast<std::uint32_t>(bucketCount));
}

MetaClasses::MetaClasses()
    : m_byName(&SorterByName::hash, kNameBuckets)
    , m_byClassId(&SorterByCID::hash, kClassIdBuckets)
{ }

void MetaClasses::add(const MetaClass* record)
{
    std::unique_lock locked(m_mutex);
    if (record->getName())
        static_cast<void>(m_byName.add({ record, record->getName() }));
    if (record->getClassId().isValid())
        static_cast<void>(m_byClassId.add({ record, record->getClassId() }));
}

void MetaClasses::remove(const MetaClass* record)
{
    std::unique_lock locked(m_mutex);
    if (record->getName())
        removeRecord(m_byName, record);
    if (record->getClassId().isValid())
        removeRecord(m_byClassId, record);
}

const MetaClass* MetaClasses::findByName(const char* name) const
{
    if (!name)
        return nullptr;
    std::shared_lock locked(m_mutex);
    // The probe carries no record because equality looks at the name alone; a miss gives an
    // element whose record is null.
    return m_byName.lookup({ nullptr, name }).record;
}

const MetaClass* MetaClasses::findByClassId(const FUID& classId) const
{
    std::shared_lock locked(m_mutex);
    return m_byClassId.lookup({ nullptr, classId }).record;
}
