#pragma once

#include "objects/IMessage.h"

#include <cstdint>

// A message as components and lower layers see it: an 8-bit ID and named, typed values (one per
// name; setting a name that exists replaces its value and kind). The services layer implements it;
// creating the IMessage2 (or IMessage) class ID through the class registry gives a new, empty
// message with one reference for the caller.
//
// Every getter answers a borrowed value that stays valid while the message holds the entry. A
// missing name or value is never an error.
//
// Threads: no lock; one thread fills a message, and once posted the receiving thread reads it.
class IMessage2 : public IMessage {
public:
    static constexpr FUID iid { 0xBA8586DE, 0xFC4A4737, 0x9BAD0542, 0xC8E6B953 };

    // Case-sensitive comparison with the ID; false for null.
    [[nodiscard]] virtual bool isMessageID(const char* id) const = 0;
    // The ID as 8-bit text, "" when none.
    [[nodiscard]] virtual const char* getMessageID() const = 0;
    // Replaces the ID with a copy (null: none). kResultOk.
    virtual ResultCode setMessageID(const char* id) = 0;

    // kResultOk.
    virtual ResultCode setInt(const char* name, std::int64_t value) = 0;
    // kResultOk with the value (text is parsed), or kResultFalse and 0 when the name is absent.
    virtual ResultCode getInt(const char* name, std::int64_t& value) const = 0;
    virtual ResultCode setFloat(const char* name, double value) = 0;
    virtual ResultCode getFloat(const char* name, double& value) const = 0;
    // A copy of the text. kResultOk.
    virtual ResultCode setString(const char* name, const char* text) = 0;
    // The text in 8-bit form (UTF-16 text and string objects are converted), or null.
    [[nodiscard]] virtual const char* getString(const char* name) = 0;
    // Holds a reference of its own to the interface; null removes the entry. kResultOk.
    virtual ResultCode setUnknown(const char* name, FUnknown* unknown) = 0;
    // The interface or object held under the name, borrowed, or null.
    [[nodiscard]] virtual FUnknown* getUnknown(const char* name) const = 0;
    // A copy of the UTF-16 text. kResultOk.
    virtual ResultCode setWideString(const char* name, const char16_t* text) = 0;
    // The text in UTF-16 form (8-bit text is converted), or null.
    [[nodiscard]] virtual const char16_t* getWideString(const char* name) = 0;
    // The same as setWideString and getWideString.
    virtual ResultCode setText(const char* name, const char16_t* text) = 0;
    [[nodiscard]] virtual const char16_t* getText(const char* name) = 0;

protected:
    ~IMessage2() = default;
};
