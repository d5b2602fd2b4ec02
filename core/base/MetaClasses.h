#pragma once

#include "core/base/FUID.h"
#include "core/containers/THashTable.h"

#include <cstdint>
#include <shared_mutex>

class MetaClass;

// The class registry's two tables of record pointers: by name (50 buckets) and by class ID (20
// buckets). Each bucket keeps its records in the order of registration. The tables hold no
// ownership of the records.
//
// Threads: lookups may run on any thread at the same time; adding and removing take the tables for
// themselves (records also register at run time, and leave when destroyed).
class MetaClasses {
public:
    static constexpr std::int32_t kNameBuckets = 50;
    static constexpr std::int32_t kClassIdBuckets = 20;

    // A name-table element: equal when the names are.
    struct SorterByName {
        const MetaClass* record = nullptr;
        const char* name = nullptr;

        // h = (h * 64 + c) mod bucketCount over the bytes, each read as a signed 8-bit value, in
        // unsigned 32-bit arithmetic; 0 for null or empty text.
        [[nodiscard]] static std::int32_t hash(const SorterByName& element, std::int32_t bucketCount);
        friend bool operator==(const SorterByName& first, const SorterByName& second);
    };

    // A class-ID-table element: equal when the class IDs are.
    struct SorterByCID {
        const MetaClass* record = nullptr;
        FUID classId;

        // The sum of the ID's four words, wrapping at 32 bits, mod bucketCount.
        [[nodiscard]] static std::int32_t hash(const SorterByCID& element, std::int32_t bucketCount);
        friend bool operator==(const SorterByCID& first, const SorterByCID& second)
        {
            return first.classId == second.classId;
        }
    };

    MetaClasses();
    MetaClasses(const MetaClasses&) = delete;
    MetaClasses& operator=(const MetaClasses&) = delete;

    // Enters the record by name when it has one, by class ID when it has a valid one. Duplicates
    // are not refused.
    void add(const MetaClass* record);
    // Takes this very record out of both tables; another record with the same name or ID stays.
    void remove(const MetaClass* record);

    // The first registered record with exactly this name (the persistent name is not searched), or
    // null.
    [[nodiscard]] const MetaClass* findByName(const char* name) const;
    // The first registered record with this class ID, or null.
    [[nodiscard]] const MetaClass* findByClassId(const FUID& classId) const;

private:
    mutable std::shared_mutex m_mutex;
    THashTable<SorterByName> m_byName;
    THashTable<SorterByCID> m_byClassId;
};
