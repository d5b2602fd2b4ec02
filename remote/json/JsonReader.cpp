#include "remote/json/JsonReader.h"

#include "core/text/String.h"
#include "net/websocket/Message.h"
#include "objects/CmVariant.h"
#include "remote/json/MemoryPool.h"
#include "remote/json/detail/RapidJson.h"

namespace {

using Reader = rapidjson::GenericReader<rapidjson::UTF8<>, rapidjson::UTF8<>, Remote::JSON::MemoryPool>;

// Full precision: a double reads back exactly as the writer wrote it.
constexpr unsigned kParseFlags
    = rapidjson::kParseStopWhenDoneFlag | rapidjson::kParseIterativeFlag | rapidjson::kParseFullPrecisionFlag;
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

} // namespace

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
        object->setInt(m_key.c_str(), value);
    else
        return addVariant(makeObject<CmVariant>(value));
    return true;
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
        object->setFloat(m_key.c_str(), value);
    else
        return addVariant(makeObject<CmVariant>(value));
    return true;
}

bool Remote::JSON::AttributesHandler::RawNumber(const char*, std::size_t, bool)
{
    return false; // numbers are never read raw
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
        object->setWideString(m_key.c_str(), wide.text16(), true);
    else
        return addVariant(makeObject<CmVariant>(wide.text16(), true));
    return true;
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
            object->setObject(m_key.c_str(), held.take(), static_cast<std::int16_t>(Ownership::Adopt));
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
