#pragma once

#include "core/base/IPtr.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <variant>

// The value record that attribute sets, strings and variants exchange: nothing, an int64, a
// double, a zero-terminated 8-bit or 16-bit text, or an object.
//
// A record either refers to its text or object (whoever gave it keeps it alive while the record
// is used; no reference is taken) or owns it. An owned text comes from the C allocator and is
// freed with free(); an owned object's reference is released. Both happen when the record is set
// again, cleared or destroyed. Records move but do not copy. Used by one thread at a time.
class AttributeVariant {
public:
    // Type codes as exchanged: one kind, plus kOwned when the record owns its text or object.
    static constexpr std::uint16_t kNone = 0x00;
    static constexpr std::uint16_t kInteger = 0x01;
    static constexpr std::uint16_t kFloat = 0x02;
    static constexpr std::uint16_t kText8 = 0x04;
    static constexpr std::uint16_t kObject = 0x08;
    static constexpr std::uint16_t kOwned = 0x10;
    static constexpr std::uint16_t kText16 = 0x20;

    AttributeVariant() = default;

    [[nodiscard]] std::uint16_t getType() const;
    // The type without the kOwned bit.
    [[nodiscard]] std::uint16_t getKind() const { return getType() & ~kOwned; }
    [[nodiscard]] bool isOwner() const { return (getType() & kOwned) != 0; }

    // The value when the record holds that kind; 0 or null otherwise. Pointers are borrowed.
    [[nodiscard]] std::int64_t getInt() const;
    [[nodiscard]] double getFloat() const;
    [[nodiscard]] const char* getText8() const;
    [[nodiscard]] const char16_t* getText16() const;
    [[nodiscard]] FUnknown* getObject() const;

    // Every setter first lets go of what the record owned.
    void clear();
    void setInt(std::int64_t value);
    void setFloat(double value);
    // Refers to the text (null allowed); the caller keeps it alive while the record is used.
    void setText(const char* text);
    void setText(const char16_t* text);
    // Takes over a zero-terminated text from the C allocator.
    void adoptText(char* text);
    void adoptText(char16_t* text);
    // Refers to the object without a reference of its own.
    void setObject(FUnknown* object);
    // Keeps the given reference (kObject | kOwned); an empty IPtr gives a record of no value.
    void holdObject(IPtr<FUnknown> object);
    // Hands an owned object's reference to the caller; the record still refers to the object, now
    // borrowed. Empty when the record owns no object.
    [[nodiscard]] IPtr<FUnknown> takeObject();

private:
    struct FreeText {
        void operator()(void* text) const { std::free(text); }
    };
    using OwnedText8 = std::unique_ptr<char, FreeText>;
    using OwnedText16 = std::unique_ptr<char16_t, FreeText>;

    std::variant<std::monostate, std::int64_t, double, const char*, OwnedText8, const char16_t*, OwnedText16, FUnknown*,
        IPtr<FUnknown>>
        m_value;
};
