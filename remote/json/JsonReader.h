#pragma once

#include "attributes/FAttributes.h"
#include "core/base/IPtr.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CmVariant;
class MemoryBlockPool;

namespace HTTP::WebSocket {
class Message;
}

namespace Remote::JSON {

// The attribute sets the JSON reader builds and the WebSocket call records are made of. A plain
// FAttributes in every respect (class name, type tests, storage) but its memory: every message
// makes and drops several, so their blocks are recycled through jsonAttributesPool().
class Attributes : public FAttributes {
public:
    Attributes() = default;

    // A block of the pool, cleared to zero (a class derived from this one gets plain memory).
    static void* operator new(std::size_t size);
    // Back to the pool, which frees it when it keeps kMaxKeptBlocks already.
    static void operator delete(void* block, std::size_t size);

    static constexpr std::int32_t kMaxKeptBlocks = 1000;
};

// The process-wide pool of Attributes blocks, each exactly one object's size, made on first use;
// null once the module unloaded (objects then live on plain memory). Threads: any; it has its own
// lock.
[[nodiscard]] MemoryBlockPool* jsonAttributesPool();

// Builds a tree of Attributes from the events of one parse.
//
// JSON to attributes: a string value becomes UTF-16 text, an integer (any width; an unsigned value
// above the int64 range keeps its bits) an int64, a number with fraction or exponent a double,
// true/false/null the int64 1/0/0, a nested object an owned Attributes. An array has no value of its
// own: its elements are appended, each as an owned CmVariant, to the object list named after the
// array's member, so an empty array creates no attribute. Member names are kept as 8-bit text
// holding their UTF-8 bytes unchanged.
//
// A document whose top-level value is not an object builds nothing. Objects and arrays nest at
// most kMaxDepth deep; deeper input stops the parse with an error.
//
// Threads: one handler per parse, on the caller's stack.
class AttributesHandler {
public:
    static constexpr std::int32_t kMaxDepth = FAttributes::kMaxNesting;

    AttributesHandler();
    AttributesHandler(const AttributesHandler&) = delete;
    AttributesHandler& operator=(const AttributesHandler&) = delete;

    // The top-level object of the parse, or null; what was built before an error stays here.
    [[nodiscard]] IPtr<Attributes> takeRoot() { return std::move(m_root); }
    [[nodiscard]] Attributes* getRoot() const { return m_root.get(); }

    // The events of the JSON engine's reader; false stops the parse.
    bool Null();
    bool Bool(bool value);
    bool Int(int value);
    bool Uint(unsigned value);
    bool Int64(std::int64_t value);
    bool Uint64(std::uint64_t value);
    bool Double(double value);
    // Every number: an integer that fits 64 bits (an unsigned one above the int64 range keeps its
    // bits) as Int64, anything else as a correctly rounded Double; false beyond the double range.
    bool RawNumber(const char* text, std::size_t length, bool copy);
    bool String(const char* text, std::size_t length, bool copy);
    bool Key(const char* text, std::size_t length, bool copy);
    bool StartObject();
    bool EndObject(std::size_t memberCount);
    bool StartArray();
    bool EndArray(std::size_t elementCount);

private:
    // Where a value goes: the top object under the key, or the list named by the array-name top.
    // Null when the value lies outside every object.
    [[nodiscard]] Attributes* target() const { return m_objects.empty() ? nullptr : m_objects.back().get(); }
    [[nodiscard]] const std::string& arrayName() const { return m_arrayNames.back(); }
    bool addInt(std::int64_t value);
    bool addVariant(IPtr<CmVariant> value);
    std::string popArrayName();

    IPtr<Attributes> m_root;
    std::string m_key;
    std::vector<IPtr<Attributes>> m_objects;
    std::vector<std::string> m_arrayNames;
    std::int32_t m_depth = 0;
};

// The outcome of one parse: ok when a document was read or the text held only whitespace (then
// nothing is built); consumed counts the bytes read from the offset, so that a further document
// can be parsed from there.
struct ParseResult {
    bool ok = false;
    std::size_t consumed = 0;
};

// Texts longer than this are refused without parsing.
constexpr std::size_t kMaxTextBytes = 16 * 1024 * 1024;

// Parses one JSON document of the text (size bytes, zero-terminated at text[size]) from the offset
// into the handler; the reader stops after the first complete value and does not look at what
// follows. Invalid UTF-8 is a syntax error. The text ends at its first zero byte: when only
// whitespace comes before it, the result is ok with nothing built, and no further document follows.
[[nodiscard]] ParseResult parse(AttributesHandler& handler, const char* text, std::size_t size, std::size_t offset);
// The same over a received text message; not ok for a binary message.
[[nodiscard]] ParseResult parse(
    AttributesHandler& handler, const HTTP::WebSocket::Message& message, std::size_t offset);

} // namespace Remote::JSON
