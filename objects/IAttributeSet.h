#pragma once

#include "core/IPtr.h"

#include <cstdint>

class CmObject;

// The attribute set (named, typed values under 8-bit names) as library objects see it while they
// store or restore themselves (CmObject::storeAttributes, CmObject::restoreAttributes). The
// attribute set class implements it.
//
// Threads: one thread at a time, like the set.
class IAttributeSet {
public:
    // Flag of setInt: append a new entry even when one of that name exists.
    static constexpr std::int32_t kAppend = 4;

    // Sets the named integer: an existing entry of that name is overwritten, or a new one appended
    // (always appended with kAppend). True.
    virtual bool setInt(const char* name, std::int64_t value, std::int32_t flags) = 0;
    // The named value as an integer (a double truncated, a text read as a number); false, the
    // value unchanged, when the name is absent.
    [[nodiscard]] virtual bool getInt(const char* name, std::int64_t& value) = 0;
    // Appends the object to the object list under the name, creating the list when the name holds
    // none; a new list adopts its objects (takes over the caller's reference to each) when adopt is
    // true, and only refers to them otherwise. False, nothing appended, when the list there has the
    // other mode.
    [[nodiscard]] virtual bool appendObject(const char* name, CmObject* object, bool adopt) = 0;
    // The next object of the list under the name, with one reference for the caller; empty at the
    // end of the list (the next call starts from the front again) or when the name holds no list.
    // With a class name, an object not of that class gives empty and is passed over.
    [[nodiscard]] virtual IPtr<CmObject> nextObject(const char* name, const char* className) = 0;

    // Sets the named object, replacing the value of an entry of that name: the set borrows it
    // (ownership 0), takes over the caller's reference (1) or adds its own (2). A null object is
    // not stored. True.
    virtual bool setObject(const char* name, CmObject* object, std::int16_t ownership) = 0;
    // The named object with one reference for the caller; empty when the name is absent, holds no
    // object, or (with a class name) one not of that class.
    [[nodiscard]] virtual IPtr<CmObject> getObject(const char* name, const char* className) = 0;

protected:
    ~IAttributeSet() = default;
};
