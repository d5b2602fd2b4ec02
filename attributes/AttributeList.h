#pragma once

#include "attributes/FStringIDAttribute.h"
#include "objects/CmContainer.h"
#include "objects/Ownership.h"

#include <cstdint>

class FArchive;

// The named values that messages, preference groups and attribute sets keep: a container of
// FStringIDAttribute entries, created on the first addition (adopting its entries), kept sorted by
// name or in the order of adding. Copies share the container, so that two holders can see one
// list.
//
// Setting a name that exists changes that entry in place (its position and entry marks stay);
// otherwise a new entry with the add flags' marks is added. With kAddAppend a new entry is always
// added, and a look-up then finds the first of that name.
//
// Binary form: int32 count of the entries without kNotArchived and kPointer, then each such entry's
// record. Reading a count of 0 keeps what the list holds; a count of 1 or more replaces it.
//
// Threads: one at a time.
class AttributeList {
public:
    enum class Order { Sorted, Insertion };

    // Add flags: the marks of a new entry, and whether to append without a look-up.
    static constexpr std::int32_t kAddNotArchived = 1;
    static constexpr std::int32_t kAddNotCopied = 2;
    static constexpr std::int32_t kAddAppend = 4;
    static constexpr std::int32_t kAddUnshared = 8;

    explicit AttributeList(Order order);

    [[nodiscard]] Order getOrder() const { return m_order; }
    // Whether the container was created.
    [[nodiscard]] bool exists() const { return m_entries != nullptr; }
    [[nodiscard]] std::int32_t count() const;
    // The entry at the index, borrowed; null outside the list.
    [[nodiscard]] FStringIDAttribute* at(std::int32_t index) const;
    // The (first) entry of the name, borrowed; null when absent.
    [[nodiscard]] FStringIDAttribute* find(const char* name) const;
    [[nodiscard]] std::int32_t indexOf(const char* name) const;

    bool setInt(const char* name, std::int64_t value, std::int32_t addFlags = 0);
    bool setFloat(const char* name, double value, std::int32_t addFlags = 0);
    // Borrow false: an owned copy; borrow true: the caller's pointer (kept alive by the caller).
    bool setString(const char* name, const char* text, bool borrow, std::int32_t addFlags = 0);
    bool setWideString(const char* name, const char16_t* text, bool borrow, std::int32_t addFlags = 0);
    // A null object removes the entry of the name (and adds nothing).
    bool setObject(const char* name, CmObject* object, Ownership ownership, std::int32_t addFlags = 0);
    bool setUnknown(const char* name, FUnknown* unknown, Ownership ownership, std::int32_t addFlags = 0);
    // A raw pointer, never archived: a new entry always carries kNotArchived.
    bool setPointer(const char* name, void* pointer, std::int32_t addFlags = 0);
    // Adds an entry made by the caller (its reference taken over), in the list's order.
    bool add(IPtr<FStringIDAttribute> entry);

    // Removes and releases the (first) entry of the name; false when absent.
    bool remove(const char* name);
    bool removeAt(std::int32_t index);
    void removeAll();
    // Makes this list hold the other's container (created there when absent), shared.
    void shareWith(AttributeList& other);
    // Drops the container; the list is absent again.
    void reset() { m_entries = nullptr; }

    // False when an entry cannot be written (borrowed text, an object that cannot be written, a
    // failed stream).
    [[nodiscard]] bool write(FArchive& archive) const;
    // False when the stream fails, a flag word is bad (kBadValue), or the count is more than the
    // stream can hold; other bad records are passed over.
    [[nodiscard]] bool read(FArchive& archive);

    // Ownership bits of the flag word for an ownership.
    [[nodiscard]] static std::uint16_t ownershipBits(Ownership ownership);
    // Entry marks for add flags.
    [[nodiscard]] static std::uint16_t marksOf(std::int32_t addFlags);

private:
    CmContainer& entries();
    template <typename Apply> bool setOrAdd(const char* name, std::int32_t addFlags, Apply apply);

    Order m_order;
    IPtr<CmContainer> m_entries;
};
