#pragma once

#include "core/base/IPtr.h"
#include "remote/json/MemoryPool.h"
#include "remote/json/detail/RapidJson.h"

#include <cstdint>
#include <vector>

class AttributeVariant;
class CmObject;
class FAttributes;
class String;

namespace HTTP::WebSocket {
class Client;
}

namespace Remote::JSON {

using TextBuffer = rapidjson::GenericStringBuffer<rapidjson::UTF8<>, rapidjson::CrtAllocator>;
using Writer = rapidjson::Writer<TextBuffer, rapidjson::UTF8<>, rapidjson::UTF8<>, MemoryPool>;

// Attribute sets as compact JSON (no spaces or line breaks), members in insertion order.
//
// Values: nothing as null; int64 as digits; a double as the shortest digits that read back the
// same (3.0, 1234.5, 0.000123, 1e21, 1.25e-7; zero of either sign as 0.0), a NaN or infinity as
// null; texts as UTF-8 strings; a nested attribute set as an object; a container as an array; a
// CmVariant as its value; a type info as an array of "GUID" objects; a Remote::Object as the JSRef
// form of its reference; any other CmObject as its stored attributes followed by "_cID" = its
// class name. Entries holding bytes and entries without a name are left out. A value that cannot
// be written (not a library object, a store that fails, text that is not convertible) is written
// as null, so the text stays valid JSON. Sets and containers nest at most kMaxDepth deep: a deeper
// (or cyclic) tree is not written at all.
//
// Writers that fill a String store the UTF-8 bytes as 8-bit text; each is false and leaves the
// text empty when nothing could be written.
//
// Threads: any thread; each call has its own buffer and writer and the thread's MemoryPool.
constexpr std::int32_t kMaxDepth = 64;

[[nodiscard]] bool writeObject(FAttributes& attributes, String& text);
// {"<envelope>":{members}}
[[nodiscard]] bool writeEnvelope(FAttributes& attributes, const char* envelope, String& text);
// {"<envelope>":[{members},...]} in list order.
[[nodiscard]] bool writeBatch(const std::vector<IPtr<FAttributes>>& list, const char* envelope, String& text);

// The pieces of the writers above; false when the depth limit was passed.
[[nodiscard]] bool writeMembers(FAttributes& attributes, Writer& writer, std::int32_t depth = 0);
[[nodiscard]] bool writeValue(const AttributeVariant& value, Writer& writer, std::int32_t depth = 0);
[[nodiscard]] bool writeCmObject(const CmObject& object, Writer& writer, std::int32_t depth = 0);

// Writes the object and sends it as one text message: 1 without sending when there is no text,
// else the client's send result.
std::int32_t sendObject(FAttributes& attributes, HTTP::WebSocket::Client& client);
// Envelope "RC" / "RP", sent: the client's send result (0 when nothing could be written).
std::int32_t sendCall(FAttributes& attributes, HTTP::WebSocket::Client& client);
std::int32_t sendReply(FAttributes& attributes, HTTP::WebSocket::Client& client);
// Envelope "RCs" / "RPs": an empty list sends nothing and gives 0; otherwise 1 once sent.
std::int32_t sendCalls(const std::vector<IPtr<FAttributes>>& list, HTTP::WebSocket::Client& client);
std::int32_t sendReplies(const std::vector<IPtr<FAttributes>>& list, HTTP::WebSocket::Client& client);

} // namespace Remote::JSON
