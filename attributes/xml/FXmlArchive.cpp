/*
 * Writes an attribute set or the archive's roots as XML, and reads either form back through
 * FXmlArchiveParser. Writing recurses from entries into sets, lists and objects, and the level
 * passed along drives both the indentation and the depth checks. Lines are built in the shared
 * m_line and sent by writeLine, which leaves the buffer filled, so the next line must begin by
 * emptying it. Shared objects get their ID from enterWritten; those put off wait in m_pending
 * until writePending runs, just before the root element is closed. The first failure travels up as
 * false.
 */
#include "attributes/xml/FXmlArchive.h"

#include "attributes/FAttributes.h"
#include "attributes/FStringIDAttribute.h"
#include "attributes/archives/FXmlReference.h"
#include "attributes/detail/AsType.h"
#include "attributes/detail/ByteValue.h"
#include "attributes/lists/FFloatList.h"
#include "attributes/lists/FIntList.h"
#include "attributes/lists/FObjectList.h"
#include "attributes/lists/FStringList.h"
#include "attributes/lists/FSubList.h"
#include "attributes/xml/FXmlArchiveParser.h"
#include "attributes/xml/FXmlWriter.h"
#include "files/streams/FStream.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

using Attributes::detail::asType;
using Attributes::detail::bytesOf;

namespace {

constexpr const char* kDeclaration = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";

String formatId(std::uint64_t value)
{
    String text;
    text.format("%llu", static_cast<unsigned long long>(value));
    return text;
}

String formatInt(std::int64_t value)
{
    String text;
    text.format("%lld", static_cast<long long>(value));
    return text;
}

// Enough digits for every double to read back exactly; String::format uses the C locale.
String formatFloat(double value)
{
    String text;
    // %g drops trailing zeros, so 0.5 comes out as "0.5" and not with fifty digits.
    text.format("%.50g", value);
    return text;
}

// The text as it goes into the file: 8-bit text with the entity escaping, UTF-16 text as escaped
// UTF-8. For a text on a line of its own, line ends become references as well, so that the reader
// can tell the text's own line ends from the ones around it.
bool escapeText(FStringIDAttribute& entry, Buffer& escaped, bool ownLine)
{
    if (!entry.isWideString())
        return FXmlWriter::appendEscaped(escaped, entry.getString(), FXmlWriter::EscapeMode::Entities);
    if (!FXmlWriter::appendEscapedUtf8(escaped, entry.getWideString()))
        return false;
    if (!ownLine)
        return true;
    Buffer withReferences;
    // Going byte by byte is right for UTF-8, where 0x0D and 0x0A never occur inside a multi-byte
    // sequence. A line feed grows from one byte to the five of its reference.
    for (std::uint32_t i = 0; i < escaped.fillSize(); ++i) {
        const std::uint8_t byte = escaped.data()[i];
        const bool put = byte == '\r' ? withReferences.put("&#xd;")
            : byte == '\n'            ? withReferences.put("&#xa;")
                                      : withReferences.put(byte);
        if (!put)
            return false;
    }
    escaped.take(withReferences);
    return true;
}

// Buffer::put refuses an empty buffer's missing memory; an empty text is still a text.
bool putBytes(Buffer& line, const Buffer& bytes)
{
    return bytes.fillSize() == 0 || line.put(bytes.data(), bytes.fillSize());
}

// What a reference stands for: its target; any other object itself.
CmObject* standIn(CmObject* object)
{
    // The result is null for a reference without a target: write refuses such a root, while
    // writeObjectValue and writeListItems write it as ID 0.
    if (auto* reference = asType<FXmlReference>(object))
        return reference->getTarget();
    return object;
}

// A root element name the tokenizer reads back as one name.
bool isReadableRootName(std::string_view name)
{
    // The root name goes into the tags unescaped, so a character with a meaning in markup would
    // change the structure of the document.
    return !name.empty() && name.size() < std::size_t(FXmlParser::kTokenBytes)
        && name.find_first_of(" \t\r\n<>/&\"'=!?") == std::string_view::npos;
}

// Gives the word for the list's type attribute. A list of any other class gives null, which makes
// writeList fail instead of dropping the entry silently.
const char* kindOf(FAttrList& list)
{
    if (list.isA(FIntList::kClassName))
        return "int";
    if (list.isA(FFloatList::kClassName))
        return "float";
    if (list.isA(FStringList::kClassName))
        return "string";
    if (list.isA(FSubList::kClassName))
        return "list";
    if (list.isA(FObjectList::kClassName))
        return "obj";
    return nullptr;
}

} // namespace

// Only the pointers to the class names are kept, not their characters, so the names must stay
// valid for as long as the archive reads.
FXmlArchive::FXmlArchive(FStream& stream, std::vector<const char*> allowedClasses)
    : m_stream(stream)
    , m_allowed(std::move(allowedClasses))
{ }

// IDs belong to one document. Without this reset, a second write would take the objects of the
// first for already written and put out references to IDs that the new document never defines.
void FXmlArchive::startWriting()
{
    m_written.clear();
    m_held.clear();
    m_pending.clear();
    m_nextId = 1;
}

bool FXmlArchive::writeAttributes(const char* rootName, FAttributes& set)
{
    if (rootName == nullptr || !isReadableRootName(rootName))
        return false;
    startWriting();
    // The order of the chain is the order of the document. writePending comes after the entries,
    // because they fill the queue, and before the closing tag, because the queued objects belong
    // inside the root. m_line is then emptied, since it may still hold the last line sent.
    return writePlainLine(0, kDeclaration) && startLine(rootName, nullptr) && m_line.put(">") && writeLine(0)
        && writeEntries(set, 1) && writePending() && m_line.setFillSize(0) && m_line.put("</") && m_line.put(rootName)
        && m_line.put(">") && writeLine(0);
}

bool FXmlArchive::write(const char* rootName)
{
    if (rootName == nullptr || !isReadableRootName(rootName))
        return false;
    startWriting();
    if (!writePlainLine(0, kDeclaration) || !startLine(rootName, nullptr) || !m_line.put(">") || !writeLine(0)
        || !writePlainLine(1, "<rootObjects>"))
        return false;
    AttributeList& objects = objectRoots();
    for (std::int32_t index = 0; index < objects.count(); ++index) {
        FStringIDAttribute* root = objects.at(index);
        CmObject* object = standIn(root->getObject());
        std::uint64_t id = 0;
        if (object == nullptr)
            return false;
        // A root only queues its object; the element itself follows after the table of roots. An
        // object that is a root under two names is queued once, and both lines carry the same ID.
        if (enterWritten(*object, id))
            m_pending.push_back(object);
        if (!startLine("root", root->getName()) || !putAttribute("ID", formatId(id).text8()) || !m_line.put("/>")
            || !writeLine(2))
            return false;
    }
    AttributeList& sets = attributeRoots();
    for (std::int32_t index = 0; index < sets.count(); ++index) {
        FStringIDAttribute* root = sets.at(index);
        // An attribute root is written in place without an ID, from a set filled just for it.
        // Objects found in that set can still be written later, after the set is gone, because
        // enterWritten holds them.
        auto state = makeObject<FAttributes>();
        if (root->getObject() == nullptr || !root->getObject()->storeAttributes(*state)
            || !startLine("root", root->getName()) || !m_line.put(">") || !writeLine(2) || !writeEntries(*state, 3)
            || !writePlainLine(2, "</root>"))
            return false;
    }
    return writePlainLine(1, "</rootObjects>") && writePending() && m_line.setFillSize(0) && m_line.put("</")
        && m_line.put(rootName) && m_line.put(">") && writeLine(0);
}

bool FXmlArchive::writeEntries(FAttributes& set, std::int32_t level)
{
    AttributeList& list = set.getList();
    for (std::int32_t index = 0; index < list.count(); ++index) {
        FStringIDAttribute* entry = list.at(index);
        if (entry == nullptr || !writeEntry(*entry, level))
            return false;
    }
    return true;
}

bool FXmlArchive::writeEntry(FStringIDAttribute& entry, std::int32_t level)
{
    // Skipping counts as success, here as for null objects and for kinds without a written form
    // below: false would abandon the whole document.
    if ((entry.getFlags() & FAttributeValue::kNotArchived) != 0)
        return true;
    const char* name = entry.getName();
    switch (entry.getKind()) {
    case FAttributeValue::kInt:
        return startLine("int", name) && putAttribute("value", formatInt(entry.getInt()).text8()) && m_line.put("/>")
            && writeLine(level);
    case FAttributeValue::kFloat:
        return startLine("float", name) && putAttribute("value", formatFloat(entry.getFloat()).text8())
            && m_line.put("/>") && writeLine(level);
    case FAttributeValue::kText:
        return writeText(name, entry, level);
    case FAttributeValue::kObject:
        return entry.getObject() == nullptr || writeObject(name, *entry.getObject(), level);
    case FAttributeValue::kUnknown: {
        // An interface value counts when a library object stands behind it.
        auto* object = castObject<CmObject>(entry.getUnknown());
        return object == nullptr || writeObject(name, *object, level);
    }
    default:
        return true;
    }
}

bool FXmlArchive::writeText(const char* name, FStringIDAttribute& entry, std::int32_t level)
{
    const bool wide = entry.isWideString();
    Buffer escaped;
    if (!escapeText(entry, escaped, false))
        return false;
    // The escaped length decides, not the length of the text, as escaping can make it longer. A
    // text of exactly kValueLimitBytes escaped bytes already takes the long form.
    if (escaped.fillSize() < std::uint32_t(FXmlParser::kValueLimitBytes)) {
        return startLine("string", name) && m_line.put(" value=\"") && putBytes(m_line, escaped) && m_line.put("\"")
            && (!wide || m_line.put(" wide=\"true\"")) && m_line.put("/>") && writeLine(level);
    }
    // Too long for a value: the text on a line of its own.
    escaped.clearFill();
    // The text is escaped again under the rules for a line of its own, then closed with a zero
    // byte because writePlainLine takes a C string.
    if (level >= FXmlParser::kMaxDepth || !escapeText(entry, escaped, true) || !escaped.put(std::uint8_t(0)))
        return false;
    return startLine("string", name) && (!wide || m_line.put(" wide=\"true\"")) && m_line.put(">") && writeLine(level)
        && writePlainLine(0, reinterpret_cast<const char*>(escaped.data())) && m_line.setFillSize(0)
        && m_line.put("</string>") && writeLine(level);
}

bool FXmlArchive::writeObject(const char* name, CmObject& object, std::int32_t level)
{
    // Nested sets pass level + 1 down, so a set that contains itself ends here with false instead
    // of recursing forever. Sets, lists and byte blocks are written out in full at each use and
    // take no ID; only what reaches writeObjectValue is shared.
    if (level >= FXmlParser::kMaxDepth)
        return false;
    if (object.isA(FAttributes::kClassName)) {
        return startLine("member", name) && m_line.put(">") && writeLine(level)
            && writeEntries(static_cast<FAttributes&>(object), level + 1) && writePlainLine(level, "</member>");
    }
    if (auto* list = asType<FAttrList>(&object))
        return writeList(name, *list, level);
    const void* bytes = nullptr;
    std::int64_t sizeBytes = 0;
    if (bytesOf(object, bytes, sizeBytes))
        return writeBytes(name, bytes, sizeBytes, level);
    return writeObjectValue(name, &object, level);
}

bool FXmlArchive::writeObjectValue(const char* name, CmObject* object, std::int32_t level)
{
    object = standIn(object);
    std::uint64_t id = 0;
    // For a null object enterWritten is not called and the ID stays 0. A new object at level 7 is
    // written in place; at level 8 it is queued, and the line below already carries the ID it will
    // be written under.
    if (object != nullptr && enterWritten(*object, id)) {
        if (level <= kMaxInPlaceLevel)
            return writeObjectElement(*object, id, name, level);
        // Deep objects go to the top level, so that nesting stays shallow.
        m_pending.push_back(object);
    }
    return startLine("obj", name) && putAttribute("ID", formatId(id).text8()) && m_line.put("/>") && writeLine(level);
}

bool FXmlArchive::writeObjectElement(CmObject& object, std::uint64_t id, const char* name, std::int32_t level)
{
    if (auto* instance = asType<FXmlInstance>(&object)) {
        // A placeholder that never made its object is written as it was read.
        if (FAttributes* carried = instance->getAttributes()) {
            // The extra reference keeps the set alive until its entries are written, even if the
            // placeholder lets go of it meanwhile.
            const IPtr<FAttributes> held = carried;
            return writeElementFrom(
                const_cast<String&>(instance->getStoredClassName()).text8(), *held, id, name, level);
        }
        // Otherwise the object made from the placeholder is written in its stead, under the
        // placeholder's ID, which is the one that references carry.
        CmObject* made = instance->getObject();
        return made != nullptr && writeObjectElement(*made, id, name, level);
    }
    auto state = makeObject<FAttributes>();
    if (!object.storeAttributes(*state))
        return false;
    const MetaClass* record = object.getMetaClass();
    const char* className = record && record->getPersistentName() ? record->getPersistentName() : object.getClassName();
    return writeElementFrom(className, *state, id, name, level);
}

bool FXmlArchive::writeElementFrom(
    const char* className, FAttributes& state, std::uint64_t id, const char* name, std::int32_t level)
{
    // Object lists write new objects in place without the kMaxInPlaceLevel test, so the depth
    // limit has to be checked here as well.
    if (level >= FXmlParser::kMaxDepth)
        return false;
    // The class name is escaped too: one read from elsewhere may hold any byte.
    m_line.clearFill();
    const bool started = m_line.put("<obj class=\"")
        && FXmlWriter::appendEscaped(m_line, className, FXmlWriter::EscapeMode::Entities) && m_line.put("\"")
        && putName(name) && putAttribute("ID", formatId(id).text8()) && m_line.put(">");
    return started && writeLine(level) && writeEntries(state, level + 1) && writePlainLine(level, "</obj>");
}

// Runs before the object's entries are written, so an object that reaches itself through them
// finds its own ID and becomes a reference, which ends the recursion. The first object gets 1 and
// the second 2; meeting the first again gives 1 and false.
bool FXmlArchive::enterWritten(CmObject& object, std::uint64_t& id)
{
    if (const auto written = m_written.find(&object); written != m_written.end()) {
        id = written->second;
        return false;
    }
    id = m_nextId++;
    m_written.emplace(&object, id);
    // The map is keyed by address: if an object were freed during the writing, a new one at the
    // same address would be taken for it. Holding it also keeps the plain pointers in m_pending
    // valid.
    m_held.emplace_back(&object);
    return true;
}

bool FXmlArchive::writePending()
{
    if (m_pending.empty())
        return true;
    m_line.clearFill();
    if (!writeLine(0))
        return false;
    // Writing an object may add more.
    while (!m_pending.empty()) {
        // Taken off the queue before it is written, since writing may append to the queue. Its ID
        // is found in m_written because queued objects have been through enterWritten. Starting
        // again at level 1 leaves room for nested objects in place.
        CmObject* object = m_pending.front();
        m_pending.pop_front();
        m_line.clearFill();
        if (!writeObjectElement(*object, m_written[object], nullptr, 1) || !m_line.setFillSize(0) || !writeLine(0))
            return false;
    }
    return true;
}

bool FXmlArchive::writeList(const char* name, FAttrList& list, std::int32_t level)
{
    if (list.count() == 0)
        return true;
    const char* kind = kindOf(list);
    if (kind == nullptr)
        return false;
    list.setCursor(0);
    const bool written = startLine("list", name) && putAttribute("type", kind) && m_line.put(">") && writeLine(level)
        && writeListItems(list, level + 1) && writePlainLine(level, "</list>");
    // Reached after a failure too, because the result is kept in a variable first, so the cursor
    // ends at the start either way.
    list.setCursor(0);
    return written;
}

bool FXmlArchive::writeListItems(FAttrList& list, std::int32_t level)
{
    for (std::int32_t item = 0; item < list.count(); ++item) {
        bool written = false;
        if (const auto* numbers = asType<FIntList>(&list)) {
            written = startLine("item", nullptr) && putAttribute("value", formatInt(numbers->at(item)).text8())
                && m_line.put("/>") && writeLine(level);
        } else if (const auto* doubles = asType<FFloatList>(&list)) {
            written = startLine("item", nullptr) && putAttribute("value", formatFloat(doubles->at(item)).text8())
                && m_line.put("/>") && writeLine(level);
        } else if (const auto* texts = asType<FStringList>(&list)) {
            // An item has no long form as a string entry does: a text whose escaped form reaches
            // kValueLimitBytes fails the whole write.
            Buffer escaped;
            written = FXmlWriter::appendEscapedUtf8(escaped, texts->at(item))
                && escaped.fillSize() < std::uint32_t(FXmlParser::kValueLimitBytes) && startLine("item", nullptr)
                && m_line.put(" value=\"") && putBytes(m_line, escaped) && m_line.put("\"/>") && writeLine(level);
        } else if (const auto* objects = asType<FObjectList>(&list)) {
            CmObject* object = standIn(objects->at(item));
            std::uint64_t id = 0;
            // Unlike in writeObjectValue, a new object goes in place at any level the depth limit
            // allows. A known one gives its ID, and a reference to nothing leaves 0.
            if (object != nullptr && enterWritten(*object, id))
                written = writeObjectElement(*object, id, nullptr, level);
            else
                written = startLine("item", nullptr) && putAttribute("value", formatId(id).text8()) && m_line.put("/>")
                    && writeLine(level);
        } else if (const auto* sets = asType<FSubList>(&list)) {
            FAttributes* set = sets->at(item);
            written = set != nullptr && level < FXmlParser::kMaxDepth && writePlainLine(level, "<item>")
                && writeEntries(*set, level + 1) && writePlainLine(level, "</item>");
        }
        if (!written)
            return false;
    }
    return true;
}

bool FXmlArchive::writeBytes(const char* name, const void* bytes, std::int64_t sizeBytes, std::int32_t level)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    if (!startLine("bin", name) || !m_line.put(">") || !writeLine(level))
        return false;
    const auto* data = static_cast<const std::uint8_t*>(bytes);
    // Two digits per byte make 32 bytes a line, so a block of 40 bytes gives a line of 64 digits
    // and one of 16. The high half comes first: 0xAF becomes "AF". An empty block leaves just the
    // two tags.
    const std::int64_t bytesPerLine = kHexDigitsPerLine / 2;
    for (std::int64_t start = 0; start < sizeBytes; start += bytesPerLine) {
        m_line.clearFill();
        for (std::int64_t i = start; i < std::min(sizeBytes, start + bytesPerLine); ++i)
            if (!m_line.put(std::uint8_t(kDigits[data[i] >> 4])) || !m_line.put(std::uint8_t(kDigits[data[i] & 0x0F])))
                return false;
        if (!writeLine(level + 1, true))
            return false;
    }
    return writePlainLine(level, "</bin>");
}

bool FXmlArchive::startLine(const char* element, const char* name)
{
    m_line.clearFill();
    if (!m_line.put("<") || !m_line.put(element))
        return false;
    return putName(name);
}

bool FXmlArchive::putName(const char* name)
{
    if (name == nullptr)
        return true;
    const std::uint32_t start = m_line.fillSize();
    // The 7 is the length of the opening part, from the space to the quote, so the difference is
    // the escaped name alone. After "<int" the start is 4; the name "abc" brings the fill to 14,
    // and 14 - 4 - 7 = 3.
    return m_line.put(" name=\"") && FXmlWriter::appendEscaped(m_line, name, FXmlWriter::EscapeMode::Entities)
        && m_line.fillSize() - start - 7 < std::uint32_t(FXmlParser::kValueLimitBytes) && m_line.put("\"");
}

// The value goes in unescaped. Callers pass formatted numbers and the words of kindOf; free text
// has to go through FXmlWriter's escaping instead.
bool FXmlArchive::putAttribute(const char* attribute, const char* value)
{
    return m_line.put(" ") && m_line.put(attribute) && m_line.put("=\"") && m_line.put(value) && m_line.put("\"");
}

bool FXmlArchive::writePlainLine(std::int32_t level, const char* text)
{
    m_line.clearFill();
    return m_line.put(text) && writeLine(level);
}

bool FXmlArchive::writeLine(std::int32_t level, bool tabs)
{
    const std::string indentation
        = tabs ? std::string(std::size_t(level), '\t') : std::string(std::size_t(level * kIndentSpaces), ' ');
    // The CR becomes part of m_line and stays there after the call. The indentation is sent
    // separately: level 2 gives six spaces, or two tabs. A write that takes fewer bytes than asked
    // counts as a failure.
    if (!m_line.put("\r"))
        return false;
    const auto indentBytes = static_cast<std::int32_t>(indentation.size());
    const auto lineBytes = static_cast<std::int32_t>(m_line.fillSize());
    return m_stream.writeRaw(indentation.data(), indentBytes) == indentBytes
        && m_stream.writeRaw(m_line.data(), lineBytes) == lineBytes;
}

bool FXmlArchive::readAttributes(const char* rootName, FAttributes& set)
{
    if (rootName == nullptr || *rootName == 0)
        return false;
    FXmlArchiveParser parser(m_stream, set, rootName, m_allowed);
    return readWith(parser);
}

bool FXmlArchive::read(const char* rootName, const char* rootFilter, bool latin1)
{
    if (rootName == nullptr || *rootName == 0)
        return false;
    FXmlArchiveParser parser(m_stream, objectRoots(), attributeRoots(), rootName, rootFilter, m_allowed);
    if (latin1)
        parser.setOptions(parser.getOptions() | FXmlParser::kLatin1References);
    return readWith(parser);
}

bool FXmlArchive::readWith(FXmlArchiveParser& parser)
{
    const bool read = parser.read();
    // Copied out while the parser still exists, as it is a local of the caller. This happens after
    // a successful read too, so that the error of an earlier read does not linger.
    m_error = parser.getError();
    m_errorText = parser.getErrorText();
    m_lineText = parser.getLineText();
    return read;
}
