#pragma once

#include <cstdint>

class FAttributes;
class FStream;
class FStreamer;
class IObjectArchive;

// Turns an attribute set into its binary body and back: an int32 entry count, then per entry the
// 8-bit name, the uint16 kind and the payload (int64, double, text in its width, or for objects a
// uint16 sub-type and its data: 6 a nested set's body, 5 a list of nested sets, 2/3/4 integer,
// double and UTF-16 text lists, 7 a byte block). Numbers are in the stream's byte order.
//
// Reading takes untrusted bytes: counts and sizes are bounded by what the stream has left, nested
// bodies by kMaxNesting, and a short read fails the body. Entries are added without look-up, so a
// name read twice gives two entries, except nested sets, which replace an entry of their name. A
// kind or sub-type this reader does not know is dropped and reads no data.
//
// Object records and references (sub-types 20, 21, 201 and the object archive's forms 1, 8, 101,
// 108) are not read or written by this archive yet: a set holding another object fails to write,
// and a body holding one fails to read.
//
// Threads: one call on one thread.
class FBinArchive {
public:
    static constexpr std::int32_t kMaxNesting = 64;

    // Over a stream the caller positions and keeps.
    explicit FBinArchive(FStream& stream);
    // Inside an object archive, at its position.
    explicit FBinArchive(IObjectArchive& owner);

    // One body; false when an entry cannot be written (the bytes written so far stay).
    [[nodiscard]] bool writeAttributes(FAttributes& set);
    // One body, added to what the set holds; false when the body is cut short or malformed (the
    // entries read so far stay).
    [[nodiscard]] bool readAttributes(FAttributes& set);

private:
    [[nodiscard]] bool writeBody(FAttributes& set, std::int32_t depth);
    [[nodiscard]] bool readBody(FAttributes& set, std::int32_t depth);
    [[nodiscard]] bool writeObject(class CmObject& object, std::int32_t depth);
    [[nodiscard]] bool readObject(FAttributes& set, const char* name, std::int32_t depth);
    // Whether count items of at least itemBytes each can still be in the stream.
    [[nodiscard]] bool fits(std::int64_t count, std::int64_t itemBytes);

    FStreamer& m_streamer;
    FStream* m_stream = nullptr;
    IObjectArchive* m_owner = nullptr;
};
