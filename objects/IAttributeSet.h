#pragma once

#include "core/base/IPtr.h"
#include "core/base/Result.h"
#include "objects/Ownership.h"

#include <cstdint>

class CmObject;
class ConstString;
class String;

// The attribute set (named, typed values under 8-bit names) as library objects see it while they
// store or restore themselves (CmObject::storeAttributes, CmObject::restoreAttributes). The layers
// below the attribute layer see the set only through this face; its one implementation is
// FAttributes (attributes/FAttributes.h), and code here that needs a new set asks the class
// registry for "FAttributes" (or the IAttributes2 class ID), which the attribute layer registers.
//
// Threads: one thread at a time, like the set.
class IAttributeSet {
public:
    // Flag of setInt: append a new entry even when one of that name exists.
    static constexpr std::int32_t kAppend = 4;

    // Sets the named integer: an existing entry of that name is overwritten, or a new one appended
    // (always appended with kAppend). False when the set cannot take a new entry.
    [[nodiscard]] virtual bool setInt(const char* name, std::int64_t value, std::int32_t flags) = 0;
    // The named value as an integer (a double truncated, a text read as a number); false, the
    // value unchanged, when the name is absent.
    [[nodiscard]] virtual bool getInt(const char* name, std::int64_t& value) = 0;
    // Sets the named double as setInt sets an integer.
    [[nodiscard]] virtual bool setFloat(const char* name, double value) = 0;
    // The named value as a double (an integer converted, a text read as a number); false, the value
    // unchanged, when the name is absent.
    [[nodiscard]] virtual bool getFloat(const char* name, double& value) = 0;
    // Sets the named text in its width, an existing entry of that name overwritten: with copy a
    // copy, without it the text itself (zero-terminated at its length; the caller keeps it alive
    // while the set refers to it). False when the set cannot take a new entry, and (the entry of
    // that name removed) for a view without text taken without copy.
    [[nodiscard]] virtual bool setText(const char* name, const ConstString& text, bool copy = true) = 0;
    // Copies the named text into the string, in the width it was stored in; false, the string
    // unchanged, when the name is absent or holds no text.
    [[nodiscard]] virtual bool getText(const char* name, String& text) = 0;
    // Sets the named object, held as the ownership says, replacing the entry of that name; a null
    // object is not stored and removes the entry of that name. False when the set cannot take a
    // new entry (an adopted object is then released).
    [[nodiscard]] virtual bool setObject(const char* name, CmObject* object, Ownership ownership) = 0;
    // The named object with one reference for the caller; empty when the name is absent, holds no
    // object, or (with a class name) an object not of that class.
    [[nodiscard]] virtual IPtr<CmObject> getObject(const char* name, const char* className) = 0;
    // Appends the object to the object list under the name, creating the list when the name holds
    // none; a new list adopts its objects (takes over the caller's reference to each) when adopt is
    // true, and only refers to them otherwise. False, nothing appended, when the list there has the
    // other mode.
    [[nodiscard]] virtual bool appendObject(const char* name, CmObject* object, bool adopt) = 0;
    // The next object of the list under the name, with one reference for the caller; empty at the
    // end of the list (the next call starts from the front again) or when the name holds no list.
    // With a class name, an object not of that class gives empty and is passed over.
    [[nodiscard]] virtual IPtr<CmObject> nextObject(const char* name, const char* className) = 0;
    // A byte value: with copy a copy of the bytes, without it a reference to them (the caller keeps
    // them alive while the set refers to them). kResultOk when stored.
    [[nodiscard]] virtual ResultCode setBinary(const char* name, const void* bytes, std::uint32_t sizeBytes, bool copy)
        = 0;
    // The number of bytes of the named byte value; 0 when the name holds none.
    [[nodiscard]] virtual std::int32_t getBinarySize(const char* name) = 0;
    // Copies exactly sizeBytes bytes when the named byte value holds at least that many: kResultOk;
    // otherwise kResultFalse and nothing copied.
    [[nodiscard]] virtual ResultCode getBinary(const char* name, void* destination, std::uint32_t sizeBytes) = 0;
    // Runs the object's storeAttributes into a new nested set and keeps that under the name; false,
    // nothing kept, when the object answers false.
    [[nodiscard]] virtual bool storeObject(const char* name, const CmObject& object) = 0;
    // Runs the object's restoreAttributes with the nested set under the name and answers its
    // result; false when the name is absent or holds no nested set.
    [[nodiscard]] virtual bool restoreObject(const char* name, CmObject& object) = 0;

protected:
    ~IAttributeSet() = default;
};
