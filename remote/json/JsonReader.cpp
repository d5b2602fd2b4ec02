#include "remote/json/JsonReader.h"

#include "core/base/Singleton.h"
#include "core/memory/MemoryBlockPool.h"
#include "core/text/String.h"
#include "net/websocket/Message.h"
#include "objects/CmVariant.h"
#include "remote/json/MemoryPool.h"
#include "remote/json/detail/RapidJson.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define REMOTE_JSON_POISON_KEPT_BLOCKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define REMOTE_JSON_POISON_KEPT_BLOCKS 1
#endif
#endif
#ifdef REMOTE_JSON_POISON_KEPT_BLOCKS
#include <sanitizer/asan_interface.h>
#endif

namespace {

using Reader = rapidjson::GenericReader<rapidjson::UTF8<>, rapidjson::UTF8<>, Remote::JSON::MemoryPool>;

// Numbers arrive as their text and are converted here: the engine's own conversion is not
// correctly rounded (a written double would not read back exactly) and its exact mode misreads a
// zero significand with a large exponent (0e102).
constexpr unsigned kParseFlags
    = rapidjson::kParseStopWhenDoneFlag | rapidjson::kParseIterativeFlag | rapidjson::kParseNumbersAsStringsFlag;

locale_t cLocale()
{
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", nullptr);
    return locale;
}
constexpr std::size_t kReaderStackBytes = 256;

// The engine's own UTF-8 check reads past the end of the text after a lead byte that ends it, so
// the handler checks every name and string itself.
bool isUtf8(const char* text, std::size_t length)
{
    ::String converted;
    return converted.fromUtf8(std::string(text, length).c_str());
}

bool isJsonSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Holds the pool in the process's list of objects.
struct AttributesPoolSlot {
    MemoryBlockPool pool { Remote::JSON::Attributes::kMaxKeptBlocks, std::int32_t(sizeof(Remote::JSON::Attributes)) };
};
std::atomic<AttributesPoolSlot*> s_attributesPool;

// A kept block is poisoned but for the pool's link at its start, so that a use after release is
// still reported in an address-checking build.
void poisonKept(void* block, std::size_t size)
{
#ifdef REMOTE_JSON_POISON_KEPT_BLOCKS
    if (size > sizeof(void*))
        ASAN_POISON_MEMORY_REGION(static_cast<char*>(block) + sizeof(void*), size - sizeof(void*));
#else
    static_cast<void>(block);
    static_cast<void>(size);
#endif
}

void unpoison(void* block, std::size_t size)
{
#ifdef REMOTE_JSON_POISON_KEPT_BLOCKS
    ASAN_UNPOISON_MEMORY_REGION(block, size);
#else
    static_cast<void>(block);
    static_cast<void>(size);
#endif
}

} // namespace

MemoryBlockPool* Remote::JSON::jsonAttributesPool()
{
    AttributesPoolSlot* slot = processObject(s_attributesPool);
    return slot ? &slot->pool : nullptr;
}

void* Remote::JSON::Attributes::operator new(std::size_t size)
{
    MemoryBlockPool* pool = size == sizeof(Attributes) ? jsonAttributesPool() : nullptr;
    // The pool's blocks come from the C allocator too, so either kind goes back either way.
    void* block = pool ? pool->allocate() : std::malloc(size);
    if (!block)
        throw std::bad_alloc();
    unpoison(block, size);
    std::memset(block, 0, size);
    return block;
}

void Remote::JSON::Attributes::operator delete(void* block, std::size_t size)
{
    if (!block)
        return;
    MemoryBlockPool* pool = size == sizeof(Attributes) ? jsonAttributesPool() : nullptr;
    if (!pool) {
        std::free(block);
        return;
    }
    poisonKept(block, size);
    pool->release(block);
}

Remote::JSON::AttributesHandler::AttributesHandler()
    : m_arrayNames(1)
{ }

std::string Remote::JSON::AttributesHandler::popArrayName()
{
    if (m_arrayNames.empty())
        return {};
    std::string name = std::move(m_arrayNames.back());
    m_arrayNames.pop_back();
    if (m_arrayNames.empty())
        m_arrayNames.emplace_back();
    return name;
}

bool Remote::JSON::AttributesHandler::addVariant(IPtr<CmVariant> value)
{
    Attributes* object = target();
    if (!object)
        return true;
    // The list adopts the variant: it takes over our reference.
    if (object->appendObject(arrayName().c_str(), value.get(), true))
        static_cast<void>(value.take());
    return true;
}

bool Remote::JSON::AttributesHandler::addInt(std::int64_t value)
{
    Attributes* object = target();
    if (!object)
        return true;
    if (arrayName().empty())
        return object->setInt(m_key.c_str(), value);
    return addVariant(makeObject<CmVariant>(value));
}

bool Remote::JSON::AttributesHandler::Null()
{
    return addInt(0);
}

bool Remote::JSON::AttributesHandler::Bool(bool value)
{
    return addInt(value ? 1 : 0);
}

bool Remote::JSON::AttributesHandler::Int(int value)
{
    return addInt(value);
}

bool Remote::JSON::AttributesHandler::Uint(unsigned value)
{
    return addInt(value);
}

bool Remote::JSON::AttributesHandler::Int64(std::int64_t value)
{
    return addInt(value);
}

bool Remote::JSON::AttributesHandler::Uint64(std::uint64_t value)
{
    return addInt(static_cast<std::int64_t>(value)); // above the int64 range: the same bits
}

bool Remote::JSON::AttributesHandler::Double(double value)
{
    Attributes* object = target();
    if (!object)
        return true;
    if (arrayName().empty())
        return object->setFloat(m_key.c_str(), value);
    return addVariant(makeObject<CmVariant>(value));
}

bool Remote::JSON::AttributesHandler::RawNumber(const char* text, std::size_t length, bool)
{
    // The engine checked the number's form: an optional minus, digits, then fraction or exponent.
    const char* end = text + length;
    if (std::find_if(text, end, [](char c) { return c == '.' || c == 'e' || c == 'E'; }) == end) {
        std::int64_t signedValue = 0;
        if (std::from_chars(text, end, signedValue).ec == std::errc())
            return Int64(signedValue);
        std::uint64_t unsignedValue = 0;
        if (std::from_chars(text, end, unsignedValue).ec == std::errc())
            return Uint64(unsignedValue);
        // A whole number beyond 64 bits is read as a double, as a number with a fraction is.
    }
    const std::string number(text, length);
    errno = 0;
    const double value = strtod_l(number.c_str(), nullptr, cLocale());
    if (errno == ERANGE && std::isinf(value))
        return false; // too large for a double
    return Double(value);
}

bool Remote::JSON::AttributesHandler::String(const char* text, std::size_t length, bool)
{
    ::String wide;
    if (!wide.fromUtf8(std::string(text, length).c_str()))
        return false; // not UTF-8
    Attributes* object = target();
    if (!object)
        return true;
    if (arrayName().empty())
        return object->setWideString(m_key.c_str(), wide.text16(), true);
    return addVariant(makeObject<CmVariant>(wide.text16(), true));
}

bool Remote::JSON::AttributesHandler::Key(const char* text, std::size_t length, bool)
{
    if (!isUtf8(text, length))
        return false;
    m_key.assign(text, length);
    return true;
}

bool Remote::JSON::AttributesHandler::StartObject()
{
    if (++m_depth > kMaxDepth)
        return false;
    if (m_objects.empty() && m_depth > 1)
        return true; // inside a top-level array: nothing receives it
    auto created = makeObject<Attributes>();
    if (Attributes* object = target()) {
        if (!arrayName().empty()) {
            auto element = makeObject<CmVariant>(static_cast<FUnknown*>(static_cast<CmObject*>(created.get())));
            static_cast<void>(IPtr<Attributes>(created).take()); // a reference for the variant
            element->setOwned(true);
            addVariant(std::move(element));
        } else {
            IPtr<Attributes> held = created;
            if (!object->setObject(m_key.c_str(), held.take(), Ownership::Adopt))
                return false;
        }
        m_key.clear();
    } else {
        m_root = created;
    }
    m_objects.push_back(std::move(created));
    m_arrayNames.emplace_back();
    return true;
}

bool Remote::JSON::AttributesHandler::EndObject(std::size_t)
{
    --m_depth;
    if (m_objects.empty())
        return true;
    m_objects.pop_back();
    m_key = popArrayName();
    return true;
}

bool Remote::JSON::AttributesHandler::StartArray()
{
    if (++m_depth > kMaxDepth)
        return false;
    m_arrayNames.push_back(m_key);
    return true;
}

bool Remote::JSON::AttributesHandler::EndArray(std::size_t)
{
    --m_depth;
    m_key = popArrayName();
    return true;
}

Remote::JSON::ParseResult Remote::JSON::parse(
    AttributesHandler& handler, const char* text, std::size_t size, std::size_t offset)
{
    ParseResult result;
    if (!text || offset > size || size > kMaxTextBytes)
        return result;
    const char* start = text + offset;
    const char* position = start;
    while (isJsonSpace(*position))
        ++position;
    if (*position == '\0') {
        result.ok = true;
        result.consumed = static_cast<std::size_t>(position - start);
        return result;
    }
    MemoryPool& pool = MemoryPool::forThread();
    Reader reader(&pool, kReaderStackBytes);
    rapidjson::StringStream stream(start);
    const rapidjson::ParseResult parsed = reader.Parse<kParseFlags>(stream, handler);
    result.ok = !parsed.IsError() || parsed.Code() == rapidjson::kParseErrorDocumentEmpty;
    result.consumed = stream.Tell();
    return result;
}

Remote::JSON::ParseResult Remote::JSON::parse(
    AttributesHandler& handler, const HTTP::WebSocket::Message& message, std::size_t offset)
{
    const char* text = message.getText();
    if (message.getType() != HTTP::WebSocket::Message::kText || !text || message.getSize() < 1)
        return {};
    return parse(handler, text, static_cast<std::size_t>(message.getSize() - 1), offset);
}
