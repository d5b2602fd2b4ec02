// Feeds arbitrary bytes to the XML tokenizer, as a settings file or a component's document
// arrives. The first byte chooses the tokenizer's options, the second how the stream hands out its
// bytes and whether a start tag parses its content itself (as the archive reader does) or passes
// over it. Whatever the bytes say, every call must stay within the documented limits and the parse
// must end. The attribute archive reads the bytes as a settings file: whatever set it reads, when it
// can be written, reading and writing it again gives the same document. It reads them as a document
// of root objects too, making the objects, and what it made writes and reads back. Then the
// reference decoder, the text normaliser and the writer's escaping go over the same bytes: escaping
// and decoding again must give the bytes back.

#include "attributes/FAttributes.h"
#include "attributes/xml/FPlugXmlParser.h"
#include "attributes/xml/FXmlArchive.h"
#include "attributes/xml/FXmlParser.h"
#include "attributes/xml/FXmlWriter.h"
#include "attributes/xml/IXmlParserHandler.h"
#include "files/streams/FMemoryStream.h"
#include "fuzz/FuzzSupport.h"
#include "objects/CmString.h"

#include "objects/CmArray.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using FuzzSupport::check;
using FuzzSupport::PieceStream;

namespace {

constexpr std::size_t kHeaderBytes = 2;

class CheckingParser : public FXmlParser {
public:
    CheckingParser(FStream* stream, Buffering buffering, std::uint8_t behaviour)
        : FXmlParser(stream, buffering)
        , m_behaviour(behaviour)
    { }

    bool startElement(const char* name, CmArray& attributes, bool isEmpty, void* /*userData*/) override
    {
        check(std::strlen(name) > 0 && std::strlen(name) <= std::size_t(kTokenBytes));
        check(attributes.count() <= kMaxAttributes);
        for (std::int32_t i = 0; i < attributes.count(); ++i) {
            auto* attribute = static_cast<FXmlAttribute*>(attributes.at(i));
            check(attribute->getName().length() < kNameLimitBytes);
            check(attribute->getValue().length() < kValueLimitBytes);
        }
        if (isEmpty || isPassingOver())
            return true;
        // Read the content with a nested call or pass over it, as subclasses do.
        const std::size_t choice = std::strlen(name) % 4;
        if ((m_behaviour & 0x40) != 0 && choice == 1)
            static_cast<void>(parse(nullptr));
        else if ((m_behaviour & 0x80) != 0 && choice == 2)
            static_cast<void>(passOverElement());
        return choice != 3 || (m_behaviour & 0x20) == 0;
    }
    void text(const char* text, std::int32_t length, void* /*userData*/) override
    {
        check(length >= 0 && length <= kTokenBytes && (length == 0 || text != nullptr));
    }
    void comment(const char* text, void* /*userData*/, bool /*isFinal*/) override
    {
        check(std::strlen(text) < std::size_t(kTokenBytes));
    }

private:
    std::uint8_t m_behaviour;
};

class CheckingHandler : public IXmlParserHandler {
public:
    bool startElement(IXmlParser2* /*parser*/, const char* name, std::int32_t count, const char* const* names,
        const char* const* values, std::int32_t isEmpty, void* /*userData*/) override
    {
        check(name != nullptr && count >= 0 && count <= FPlugXmlParser::kMaxHandlerAttributes);
        for (std::int32_t i = 0; i < count; ++i)
            check(names[i] != nullptr && values[i] != nullptr);
        check(isEmpty == 0 || isEmpty == 1);
        return true;
    }
    bool endElement(IXmlParser2* /*parser*/, const char* name, void* /*userData*/) override { return name != nullptr; }
    void text(IXmlParser2* /*parser*/, const char* /*text*/, std::int32_t length, void* /*userData*/) override
    {
        check(length >= 0 && length <= FXmlParser::kTokenBytes);
    }
};

void tokenize(std::vector<std::uint8_t>& document, std::uint8_t options, std::uint8_t behaviour)
{
    const std::int32_t pieceBytes = 1 + (behaviour & 0x0F) * 37;
    PieceStream stream(document.data(), static_cast<std::int32_t>(document.size()), pieceBytes);
    const auto buffering
        = (behaviour & 0x10) != 0 ? FXmlParser::Buffering::Unbuffered : FXmlParser::Buffering::Buffered;
    CheckingParser parser(&stream, buffering, behaviour);
    parser.setOptions(options & 0x7F);
    const bool parsed = parser.parse(nullptr);
    check(parsed == (parser.getError() == FXmlParser::Error::None));
    check(std::strlen(parser.getCurrentElement()) <= std::size_t(FXmlParser::kTokenBytes));
}

void tokenizeForComponent(std::vector<std::uint8_t>& document, std::uint8_t options)
{
    PieceStream stream(document.data(), static_cast<std::int32_t>(document.size()), 1 << 20);
    auto parser = makeObject<FPlugXmlParser>();
    CheckingHandler handler;
    check(parser->open(&stream, &handler) == IXmlParser::kOpened);
    parser->setPreserveWhitespace((options & 0x08) != 0);
    if ((options & 0x10) != 0)
        parser->setStopAtRootEnd();
    check(parser->parse(nullptr) <= 1);
    check(parser->syncStream() == 0);
    check(stream.tell() >= 0 && stream.tell() <= std::int64_t(document.size()));
}

std::string writeSet(FAttributes& set, bool& written)
{
    auto stream = makeObject<FMemoryStream>();
    FXmlArchive archive(*stream);
    written = archive.writeAttributes("Settings", set);
    const auto* data = reinterpret_cast<const char*>(stream->getData());
    return data ? std::string(data, std::size_t(stream->getSize())) : std::string();
}

void readAsSettings(std::vector<std::uint8_t>& document)
{
    FMemoryStream stream(document.data(), static_cast<std::int32_t>(document.size()));
    auto set = makeObject<FAttributes>();
    FXmlArchive archive(stream);
    static_cast<void>(archive.readAttributes("Settings", *set)); // what was read before a failure stays
    bool written = false;
    std::string first = writeSet(*set, written);
    if (!written)
        return;
    FMemoryStream again(first.data(), static_cast<std::int32_t>(first.size()));
    auto reread = makeObject<FAttributes>();
    FXmlArchive rereading(again);
    check(rereading.readAttributes("Settings", *reread));
    const std::string second = writeSet(*reread, written);
    check(written && second == first);
}

// The root-objects form, as a document of objects arrives: every root is asked for its object,
// made of the allowed classes, and for its attribute set. The roots made are written as a new
// document, which must read back.
void readAsObjectRoots(std::vector<std::uint8_t>& document, std::uint8_t options)
{
    static const std::vector<const char*> allowed { CmString::kMetaClass.getName(), "Attributes" };
    static const char* const kNames[] = { "", "a", "o", "r", "first", "other", "state" };
    FMemoryStream stream(document.data(), static_cast<std::int32_t>(document.size()));
    FXmlArchive archive(stream, allowed);
    // Now and then only one root is asked for, which ends the reading once its object was read.
    const char* filter = (options & 0x03) == 0x03 ? kNames[1 + (options >> 2) % 6] : nullptr;
    if (!archive.read("Settings", filter, (options & 0x04) != 0))
        return;
    auto writing = makeObject<FMemoryStream>();
    FXmlArchive writer(*writing);
    for (const char* name : kNames) {
        if (IPtr<CmObject> object = archive.getObjectRoot(name, nullptr))
            check(writer.setObjectRoot(name, object.get()));
        auto state = makeObject<FAttributes>();
        if (archive.restoreAttributesRoot(name, *state))
            check(writer.setAttributesRoot(name, state.get()));
    }
    if (!writer.write("Settings"))
        return;
    writing->rewind();
    FXmlArchive rereading(*writing, allowed);
    check(rereading.read("Settings", nullptr, false));
}

void decodeAndEscape(const std::vector<std::uint8_t>& bytes)
{
    std::string text(bytes.begin(), bytes.end());
    text = text.c_str(); // up to the first zero, as the decoder reads it
    std::string decoded = text;
    bool nonAscii = false;
    check(FXmlParser::decodeEntities(decoded.data(), &nonAscii, false));
    check(std::strlen(decoded.c_str()) <= text.size());

    std::vector<char> normalized(text.size() + 1, 0);
    normalized[0] = static_cast<char>(FXmlParser::kDecodeReferences | (text.size() & 1));
    const std::int32_t count
        = FXmlParser::normalizeText(normalized.data(), text.data(), static_cast<std::int32_t>(text.size()));
    check(count >= 0 && std::size_t(count) <= text.size());

    Buffer escaped;
    check(FXmlWriter::appendEscaped(escaped, text.c_str(), FXmlWriter::EscapeMode::Entities));
    check(escaped.put(std::uint8_t(0)));
    std::string roundTrip(reinterpret_cast<const char*>(escaped.data()));
    check(FXmlParser::decodeEntities(roundTrip.data(), nullptr, false));
    check(std::string(roundTrip.c_str()) == text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < kHeaderBytes || size > (1U << 20))
        return 0;
    std::vector<std::uint8_t> document(data + kHeaderBytes, data + size);
    tokenize(document, data[0], data[1]);
    tokenizeForComponent(document, data[0]);
    readAsSettings(document);
    readAsObjectRoots(document, data[0]);
    decodeAndEscape(document);
    return 0;
}
