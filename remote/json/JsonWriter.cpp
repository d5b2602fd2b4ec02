/*
 * Turns attribute sets into JSON text and hands that text to a WebSocket client. The send
 * functions call a write function, which opens a fresh buffer and writer and walks the set:
 * writeMembers emits the names, writeValue picks the form of each value, and object values lead
 * back to writeMembers at a greater depth. The depth travels as an argument, and going past
 * kMaxDepth turns the result false and discards the whole text. A value that merely cannot be
 * expressed becomes null, so that its name still has a value.
 */
#include "remote/json/JsonWriter.h"

#include "attributes/FAttributes.h"
#include "core/text/AttributeVariant.h"
#include "core/text/String.h"
#include "net/websocket/Client.h"
#include "objects/CmContainer.h"
#include "objects/CmUID.h"
#include "objects/CmVariant.h"
#include "remote/json/JSRef.h"
#include "remote/objects/Object.h"
#include "remote/objects/TypeInfo.h"

#include <cmath>
#include <cstring>

namespace Remote::detail {
namespace {

// Start sizes, not limits: the text buffer grows as needed, and the writer's level stack grows in
// the thread's pool when nesting goes past 32.
constexpr std::size_t kBufferBytes = 256;
constexpr std::size_t kWriterLevels = 32;

// Texts of either width as UTF-8 strings; null when the text does not convert.
bool writeText(String text, JSON::Writer& writer)
{
    if (!text.convertTo8Bit(CodePage::UTF8))
        return writer.Null();
    const char* bytes = text.text8();
    return writer.String(bytes, static_cast<rapidjson::SizeType>(std::strlen(bytes)));
}

bool writeDouble(double value, JSON::Writer& writer)
{
    // Under its default flags RapidJSON's Double emits no number for a NaN or infinity, which
    // would leave a member name without a value.
    if (!std::isfinite(value))
        return writer.Null();
    return writer.Double(value == 0.0 ? 0.0 : value); // -0 as 0.0
}

bool writeTypeInfo(const TypeInfo& typeInfo, JSON::Writer& writer, std::int32_t depth)
{
    writer.StartArray();
    bool written = true;
    for (std::int32_t index = 0; index < typeInfo.countInterfaces() && written; ++index)
        written = JSON::writeCmObject(typeInfo.getInterface(index), writer, depth + 1);
    writer.EndArray();
    return written;
}

// Elements are written one level below the container. The loop stops at the first failure, but the
// array is still closed, which keeps the writer's nesting balanced. Without an iterator the result
// is an empty array.
bool writeContainer(const CmContainer& container, JSON::Writer& writer, std::int32_t depth)
{
    writer.StartArray();
    bool written = true;
    auto iterator = container.newIterator();
    while (written && iterator && !iterator->done()) {
        CmObject* element = iterator->next();
        if (!element)
            writer.Null();
        else if (auto* variant = castObject<CmVariant>(element))
            written = JSON::writeValue(variant->toNewTaggedValue(), writer, depth + 1);
        else
            written = JSON::writeCmObject(*element, writer, depth + 1);
    }
    writer.EndArray();
    return written;
}

bool writeNested(FAttributes& attributes, JSON::Writer& writer, std::int32_t depth)
{
    writer.StartObject();
    const bool written = JSON::writeMembers(attributes, writer, depth);
    writer.EndObject();
    return written;
}

// The order of the casts decides the form: containers, attribute sets, variants and type infos are
// caught first, and whatever is left takes the generic stored form of writeCmObject. A variant
// costs one level even though it adds no bracket, so a chain of variants also ends at the depth
// limit.
bool writeObjectValue(FUnknown* unknown, JSON::Writer& writer, std::int32_t depth)
{
    auto* object = static_cast<CmObject*>(castObject(unknown, CmObject::kClassName));
    if (!object)
        return writer.Null();
    if (auto* container = castObject<CmContainer>(object))
        return writeContainer(*container, writer, depth);
    if (auto* attributes = castObject<FAttributes>(object))
        return writeNested(*attributes, writer, depth + 1);
    if (auto* variant = castObject<CmVariant>(object))
        return JSON::writeValue(variant->toNewTaggedValue(), writer, depth + 1);
    if (auto* typeInfo = castObject<TypeInfo>(object))
        return writeTypeInfo(*typeInfo, writer, depth);
    return JSON::writeCmObject(*object, writer, depth);
}

// Runs one writer over a fresh buffer and hands out its text.
template <typename Body> bool writeText(String& text, Body&& body)
{
    // Emptied first, so that a false result leaves no earlier text behind.
    text.assign("");
    JSON::TextBuffer buffer(nullptr, kBufferBytes);
    // forThread() empties this thread's pool, and the writer keeps its level stack there. The body
    // must therefore not start another writer or parse on this thread, or this writer's stack
    // would be overwritten.
    JSON::Writer writer(buffer, &JSON::MemoryPool::forThread(), kWriterLevels);
    if (!body(writer) || buffer.GetSize() == 0)
        return false;
    text.assign(buffer.GetString(), static_cast<std::int32_t>(buffer.GetSize()), false);
    return true;
}

} // namespace
} // namespace Remote::detail

// The top set runs at depth 0. A set held directly by a member runs at 1, but one inside a list
// runs at 2, since the list item adds a level and the nested set another. A set reached at depth
// 65 is refused.
bool Remote::JSON::writeMembers(FAttributes& attributes, Writer& writer, std::int32_t depth)
{
    if (depth > kMaxDepth)
        return false;
    const std::int32_t count = attributes.countAttributes();
    for (std::int32_t index = 0; index < count; ++index) {
        const char* name = attributes.getAttributeName(index);
        // Entries are skipped before the key goes out, because a key once written needs exactly
        // one value after it.
        if (!name || !*name || attributes.getBinarySize(name) != 0)
            continue;
        writer.Key(name, static_cast<rapidjson::SizeType>(std::strlen(name)));
        const std::int32_t items = attributes.getListCount(name);
        if (items > 0) {
            // Reading a list moves a cursor kept in the set, so it is rewound here to start at the
            // first item and again afterwards for the next reader. Two threads must not write the
            // same set at once.
            static_cast<void>(attributes.rewindList(name));
            writer.StartArray();
            bool written = true;
            for (std::int32_t item = 0; item < items && written; ++item) {
                AttributeVariant value;
                // A read that fails ends the array early without failing the write: with three
                // items and a failure at the second, the array holds one.
                if (attributes.nextValue(name, value) != kResultOk)
                    break;
                written = writeValue(value, writer, depth + 1);
            }
            static_cast<void>(attributes.rewindList(name));
            writer.EndArray();
            if (!written)
                return false;
            continue;
        }
        // Without list items the name holds a single value, written at this set's own depth.
        AttributeVariant value;
        if (attributes.getValue(name, value) != kResultOk)
            writer.Null();
        else if (!writeValue(value, writer, depth))
            return false;
    }
    return true;
}

// The plain kinds report true whatever the writer returns, so a false result stands for the depth
// limit, passed here or further down.
bool Remote::JSON::writeValue(const AttributeVariant& value, Writer& writer, std::int32_t depth)
{
    if (depth > kMaxDepth)
        return false;
    switch (value.getKind()) {
    case AttributeVariant::kInteger:
        return writer.Int64(value.getInt()), true;
    case AttributeVariant::kFloat:
        return detail::writeDouble(value.getFloat(), writer), true;
    case AttributeVariant::kText8:
        return detail::writeText(String(value.getText8()), writer), true;
    case AttributeVariant::kText16:
        return detail::writeText(String(value.getText16()), writer), true;
    case AttributeVariant::kObject:
        return detail::writeObjectValue(value.getObject(), writer, depth);
    default:
        return writer.Null(), true;
    }
}

bool Remote::JSON::writeCmObject(const CmObject& object, Writer& writer, std::int32_t depth)
{
    if (depth > kMaxDepth)
        return false;
    // The attributes go into a scratch set before anything reaches the writer, so a store that
    // fails halfway can still be replaced by a single null.
    auto state = makeObject<FAttributes>();
    if (const auto* remote = castObject<Remote::Object>(const_cast<CmObject*>(&object))) {
        if (!JSRef(remote->getReference()).storeAttributes(*state))
            return writer.Null(), true;
    } else {
        if (!object.storeAttributes(*state) || !state->setString("_cID", object.getClassName(), true))
            return writer.Null(), true;
    }
    return detail::writeNested(*state, writer, depth + 1);
}

bool Remote::JSON::writeObject(FAttributes& attributes, String& text)
{
    return detail::writeText(text, [&](Writer& writer) { return detail::writeNested(attributes, writer, 0); });
}

bool Remote::JSON::writeEnvelope(FAttributes& attributes, const char* envelope, String& text)
{
    // The envelope takes no level: its set starts at depth 0, as in writeObject. With the envelope
    // "RC" and a set holding a = 1, the text is {"RC":{"a":1}}.
    return detail::writeText(text, [&](Writer& writer) {
        writer.StartObject();
        writer.Key(envelope);
        const bool written = detail::writeNested(attributes, writer, 0);
        writer.EndObject();
        return written;
    });
}

bool Remote::JSON::writeBatch(const std::vector<IPtr<FAttributes>>& list, const char* envelope, String& text)
{
    return detail::writeText(text, [&](Writer& writer) {
        writer.StartObject();
        writer.Key(envelope);
        writer.StartArray();
        bool written = true;
        // One entry past the depth limit drops the whole batch, not just itself. A null entry is
        // written as null and so keeps its place in the list.
        for (const IPtr<FAttributes>& entry : list) {
            if (!written)
                break;
            if (entry)
                written = detail::writeNested(*entry, writer, 0);
            else
                writer.Null();
        }
        writer.EndArray();
        writer.EndObject();
        return written;
    });
}

std::int32_t Remote::JSON::sendObject(FAttributes& attributes, HTTP::WebSocket::Client& client)
{
    String text;
    if (!writeObject(attributes, text))
        return 1;
    return client.sendText(text.text8());
}

namespace {

std::int32_t sendEnvelope(FAttributes& attributes, const char* envelope, HTTP::WebSocket::Client& client)
{
    String text;
    if (!Remote::JSON::writeEnvelope(attributes, envelope, text))
        return 0;
    return client.sendText(text.text8());
}

std::int32_t sendBatch(
    const std::vector<IPtr<FAttributes>>& list, const char* envelope, HTTP::WebSocket::Client& client)
{
    String text;
    if (list.empty() || !Remote::JSON::writeBatch(list, envelope, text))
        return 0;
    // The client's result is not passed on: 1 says that a text was built and handed over, unlike
    // sendEnvelope, which returns what the client reports.
    static_cast<void>(client.sendText(text.text8()));
    return 1;
}

} // namespace

std::int32_t Remote::JSON::sendCall(FAttributes& attributes, HTTP::WebSocket::Client& client)
{
    return sendEnvelope(attributes, "RC", client);
}

std::int32_t Remote::JSON::sendReply(FAttributes& attributes, HTTP::WebSocket::Client& client)
{
    return sendEnvelope(attributes, "RP", client);
}

std::int32_t Remote::JSON::sendCalls(const std::vector<IPtr<FAttributes>>& list, HTTP::WebSocket::Client& client)
{
    return sendBatch(list, "RCs", client);
}

std::int32_t Remote::JSON::sendReplies(const std::vector<IPtr<FAttributes>>& list, HTTP::WebSocket::Client& client)
{
    return sendBatch(list, "RPs", client);
}
