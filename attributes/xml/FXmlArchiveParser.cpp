/*
 * Turns an archive document into attribute sets, lists, byte streams and object instances. The
 * parse begins in read() with a Document context; startElement picks a reader by element name, and
 * readers of nested content call readContent, which runs parse again with a context of their own,
 * so nesting in the document becomes nesting of calls. These contexts live on the stack and tell
 * startElement and text where content goes. References and instances are gathered in m_references
 * and m_instances meanwhile and joined only at the end, because a reference may come before the
 * object it names.
 */
#include "attributes/xml/FXmlArchiveParser.h"

#include "attributes/FAttributes.h"
#include "attributes/archives/FXmlReference.h"
#include "attributes/detail/AllowedClasses.h"
#include "attributes/lists/FFloatList.h"
#include "attributes/lists/FIntList.h"
#include "attributes/lists/FObjectList.h"
#include "attributes/lists/FStringList.h"
#include "attributes/lists/FSubList.h"
#include "files/streams/FMemoryStream.h"
#include "objects/CmArray.h"

#include <charconv>
#include <cstring>
#include <string_view>
#include <utility>

namespace {

using ContextKind = FXmlArchiveParser::ContextKind;
using Context = FXmlArchiveParser::Context;

// The 8-bit value of the tag's attribute, or null when the tag has none of that name.
const char* attributeValue(CmArray& attributes, std::string_view name)
{
    // When a tag repeats a name, the first one wins.
    for (std::int32_t i = 0; i < attributes.count(); ++i) {
        auto* attribute = static_cast<FXmlAttribute*>(attributes.at(i));
        if (name == attribute->getName().text8())
            return attribute->getValue().text8();
    }
    return nullptr;
}

std::uint64_t idOf(const char* text)
{
    std::uint64_t value = 0;
    if (text != nullptr && !ConstString(text).scanUInt64(value))
        return 0; // no number is no object
    return value;
}

std::int64_t intOf(const char* text)
{
    std::int64_t value = 0;
    if (text != nullptr)
        static_cast<void>(ConstString(text).scanInt64(value)); // no number reads as 0
    return value;
}

// What the writer's "%.50g" gives, inf and nan included, read back exactly and in any locale.
double floatOf(const char* text)
{
    double value = 0;
    if (text != nullptr) {
        // from_chars accepts no leading plus sign, so "+1.5" is read from the "1". On text that is
        // no number it leaves value untouched, which is why value starts at 0.
        const char* begin = text + (*text == '+' ? 1 : 0);
        static_cast<void>(std::from_chars(begin, begin + std::strlen(begin), value)); // no number reads as 0
    }
    return value;
}

bool isAscii(std::string_view text)
{
    for (char byte : text)
        if (static_cast<unsigned char>(byte) >= 0x80)
            return false;
    return true;
}

int hexDigit(char byte)
{
    if (byte >= '0' && byte <= '9')
        return byte - '0';
    if (byte >= 'A' && byte <= 'F')
        return byte - 'A' + 10;
    if (byte >= 'a' && byte <= 'f')
        return byte - 'a' + 10;
    return -1;
}

// Appends a text entry: UTF-8 text when marked wide, 8-bit text that is not plain ASCII read in
// the system code page, plain ASCII as 8-bit text.
bool appendText(FAttributes& target, const char* name, const std::string& bytes, bool wide)
{
    AttributeList& list = target.getList();
    if (!wide && isAscii(bytes))
        return list.setString(name, bytes.c_str(), false, AttributeList::kAddAppend);
    String text(u"");
    // Empty text goes round the conversion, so the conversion cannot fail the entry. For other
    // text a failed conversion stores nothing and returns false.
    if (!bytes.empty() && !(wide ? text.fromUtf8(bytes.c_str()) : text.assign(bytes.c_str()).convertTo16Bit()))
        return false;
    return list.setWideString(name, text.text16(), false, AttributeList::kAddAppend);
}

// The writer's line end and indentation before the end tag of a long text are not the text's.
void dropClosingIndentation(std::string& text)
{
    // "one\ntwo\n    " becomes "one\ntwo", because only spaces follow the last line end. "one\n
    // two" stays whole, since the search finds the "t". A line end with nothing after it is
    // dropped as well.
    const std::size_t lineEnd = text.find_last_of("\r\n");
    if (lineEnd != std::string::npos && text.find_first_not_of(' ', lineEnd + 1) == std::string::npos)
        text.erase(lineEnd);
}

} // namespace

// The root name is kept as a pointer and compared during the parse, so the caller's text must live
// until read() has returned.
FXmlArchiveParser::FXmlArchiveParser(
    FStream& stream, FAttributes& target, const char* rootName, const std::vector<const char*>& allowedClasses)
    : FXmlParser(&stream, Buffering::Buffered)
    , m_target(&target)
    , m_rootName(rootName)
    , m_allowed(allowedClasses)
{ }

// This form fills two lists of roots. The filter may be null, which takes in the object roots of
// all names; otherwise its text must outlive read(), as the root name must.
FXmlArchiveParser::FXmlArchiveParser(FStream& stream, AttributeList& objectRoots, AttributeList& attributeRoots,
    const char* rootName, const char* rootFilter, const std::vector<const char*>& allowedClasses)
    : FXmlParser(&stream, Buffering::Buffered)
    , m_objectRoots(&objectRoots)
    , m_attributeRoots(&attributeRoots)
    , m_rootName(rootName)
    , m_rootFilter(rootFilter)
    , m_allowed(allowedClasses)
{ }

FXmlArchiveParser::~FXmlArchiveParser() = default;

bool FXmlArchiveParser::read()
{
    Context document { ContextKind::Document };
    // Contents go straight into the caller's set or lists as they are parsed, so after a false
    // result these may already hold the entries read before the failure.
    if (!parse(&document) || !m_rootSeen)
        return false;
    // A document cut before its root's end tag lacks whatever followed the cut.
    if (!isStopped() && openElementCount() != 0) {
        setError(Error::UnexpectedEnd);
        return false;
    }
    resolveReferences();
    return true;
}

IPtr<FXmlReference> FXmlArchiveParser::referTo(std::uint64_t id, std::int32_t owner)
{
    // The owner is the graph node of the object whose state contains the reference. The copy kept
    // in m_references lets resolveReferences reach the reference after the caller has handed its
    // own share on.
    auto reference = makeObject<FXmlReference>(id);
    m_references.push_back({ reference, owner });
    return reference;
}

// A reference holds its instance unless the two lie on one cycle of placeholders.
void FXmlArchiveParser::resolveReferences()
{
    // Two passes are needed, because mayHold can judge an edge only when all edges are in the
    // graph. If object 1 refers to 2 and 2 refers back to 1, the second edge closes the cycle, and
    // asking right after the first would miss it. References whose ID has no instance are left
    // without a target.
    std::vector<std::pair<FXmlReference*, std::int32_t>> tied;
    for (const auto& [reference, owner] : m_references)
        if (const auto found = m_instances.find(reference->getID()); found != m_instances.end())
            tied.emplace_back(reference.get(), m_graph.addReference(owner, found->second.node));
    for (const auto& [reference, edge] : tied) {
        const bool holds = m_graph.mayHold(edge);
        reference->setTarget(
            m_instances[reference->getID()].instance, holds ? FXmlReference::Tie::Hold : FXmlReference::Tie::Watch);
    }
    // The raw pointers in tied rely on the shares in m_references, so these are released only
    // after the last target is set.
    m_references.clear();
}

FAttributes* FXmlArchiveParser::targetOf(const Context& context) const
{
    if (context.kind == ContextKind::Document)
        return m_target;
    // Contexts of lists, long texts and bytes have no entry set. Callers must expect null for
    // them.
    return context.kind == ContextKind::Set ? static_cast<FAttributes*>(context.value) : nullptr;
}

bool FXmlArchiveParser::readContent(Context& context, bool isEmpty)
{
    if (isEmpty)
        return true;
    // The element itself counts as open here. With three open at the call, two or fewer must
    // remain after its end tag; if three remain, the stream ended inside it and the content is
    // refused.
    const std::size_t openAtCall = openElementCount();
    if (!parse(&context))
        return false;
    // The content counts only when its end tag was read (or the one root asked for was found).
    if (isStopped() || openElementCount() < openAtCall)
        return true;
    setError(Error::UnexpectedEnd);
    return false;
}

bool FXmlArchiveParser::startElement(const char* name, CmArray& attributes, bool isEmpty, void* userData)
{
    if (isPassingOver() || isStopped() || userData == nullptr)
        return true;
    // The context is that of the innermost running parse. A reader that returns true without
    // calling readContent leaves the element's children to this same context.
    auto& context = *static_cast<Context*>(userData);
    FAttributes* target = targetOf(context);
    const std::string_view element(name);
    if (element == "int" || element == "float")
        return readNumber(target, attributes, element == "float");
    if (element == "string")
        return readString(target, attributes, isEmpty);
    if (element == "member")
        return readMember(context, attributes, isEmpty);
    if (element == "list")
        return readList(context, attributes, isEmpty);
    if (element == "item")
        return readItem(context, attributes, isEmpty);
    if (element == "bin")
        return readBytes(target, attributes, isEmpty);
    if (element == "obj")
        return readObject(context, attributes, isEmpty);
    // The root-objects form's elements belong to that form only.
    if (element == "rootObjects")
        return m_objectRoots != nullptr && context.kind == ContextKind::Document;
    if (element == "root")
        return m_objectRoots != nullptr && context.kind == ContextKind::Document && readRoot(attributes, isEmpty);
    return readOther(context, name);
}

bool FXmlArchiveParser::readNumber(FAttributes* target, CmArray& attributes, bool isFloat)
{
    if (target == nullptr)
        return false;
    // A number without a name is ignored, while one with a name but no value is stored as 0.
    const char* name = attributeValue(attributes, "name");
    if (name == nullptr)
        return true;
    const char* value = attributeValue(attributes, "value");
    AttributeList& list = target->getList();
    return isFloat ? list.setFloat(name, floatOf(value), AttributeList::kAddAppend)
                   : list.setInt(name, intOf(value), AttributeList::kAddAppend);
}

bool FXmlArchiveParser::readString(FAttributes* target, CmArray& attributes, bool isEmpty)
{
    if (target == nullptr)
        return false;
    const char* wideText = attributeValue(attributes, "wide");
    const bool wide = wideText != nullptr && (std::strcmp(wideText, "true") == 0 || std::strcmp(wideText, "1") == 0);
    const char* name = attributeValue(attributes, "name");
    // A value attribute takes precedence over content, and the content is read as long text only
    // without one.
    if (const char* value = attributeValue(attributes, "value"))
        return name == nullptr || appendText(*target, name, value, wide);
    if (name == nullptr)
        return true;
    // The text is the content; its leading blanks are its own.
    std::string content;
    Context textContext { ContextKind::LongText };
    textContext.text = &content;
    // The nested parse uses the same parser, so the options are put back before the result is
    // looked at. Otherwise a failure would leave whitespace handling changed.
    const std::int32_t options = getOptions();
    setOptions(options | kPreserveWhitespace);
    const bool read = readContent(textContext, isEmpty);
    setOptions(options);
    if (!read)
        return false;
    // The indentation goes before the entities are decoded, so that a line end produced by
    // decoding stays in the text.
    dropClosingIndentation(content);
    decodeEntities(content.data(), nullptr, false);
    // Decoding happens in place, so the string still has its old size and is cut at the
    // terminating zero.
    content.resize(std::strlen(content.c_str()));
    return appendText(*target, name, content, wide);
}

bool FXmlArchiveParser::readMember(const Context& context, CmArray& attributes, bool isEmpty)
{
    const char* name = attributeValue(attributes, "name");
    if (name == nullptr)
        return true; // its content belongs to the enclosing context
    FAttributes* target = targetOf(context);
    if (target == nullptr)
        return false;
    auto set = makeObject<FAttributes>();
    // The new set keeps the owner of its surroundings, since a member is not an object of its own
    // and references in it count for the enclosing object. The set is handed over only after its
    // content was read in full; on failure it goes with the local pointer.
    Context setContext { ContextKind::Set, set.get(), context.owner };
    return readContent(setContext, isEmpty) && target->getList().setObject(name, set.take(), Ownership::Adopt);
}

bool FXmlArchiveParser::readList(const Context& context, CmArray& attributes, bool isEmpty)
{
    FAttributes* target = targetOf(context);
    const char* name = attributeValue(attributes, "name");
    const char* type = attributeValue(attributes, "type");
    if (target == nullptr || name == nullptr || type == nullptr)
        return false;
    const std::string_view kind(type);
    IPtr<FAttrList> list;
    // The context starts as IntList, so the branch for "int" only has to create the list.
    Context listContext { ContextKind::IntList };
    if (kind == "int") {
        list = adopt<FAttrList>(new FIntList);
    } else if (kind == "float") {
        list = adopt<FAttrList>(new FFloatList);
        listContext.kind = ContextKind::FloatList;
    } else if (kind == "string") {
        list = adopt<FAttrList>(new FStringList(true));
        listContext.kind = ContextKind::StringList;
    } else if (kind == "list") {
        list = adopt<FAttrList>(new FSubList);
        listContext.kind = ContextKind::SubList;
    } else if (kind == "obj") {
        list = adopt<FAttrList>(new FObjectList(true));
        listContext.kind = ContextKind::ObjectList;
    } else {
        // Items of such a list then arrive in a Document or Set context, where readItem accepts
        // and ignores them.
        return true; // another kind: its content is read where the list stands
    }
    listContext.value = list.get();
    listContext.owner = context.owner;
    return readContent(listContext, isEmpty)
        && target->getList().setObject(name, list.take(), Ownership::Adopt, AttributeList::kAddAppend);
}

bool FXmlArchiveParser::readItem(Context& context, CmArray& attributes, bool isEmpty)
{
    const char* value = attributeValue(attributes, "value");
    switch (context.kind) {
    case ContextKind::IntList:
        // Number, string and object items must be empty elements, as in item value="3", and one
        // with content fails. For a SubList it is the other way round, because there the content
        // is the item.
        if (isEmpty)
            static_cast<FIntList*>(context.value)->append(intOf(value));
        return isEmpty;
    case ContextKind::FloatList:
        if (isEmpty)
            static_cast<FFloatList*>(context.value)->append(floatOf(value));
        return isEmpty;
    case ContextKind::StringList: {
        if (!isEmpty)
            return false;
        String text(u"");
        const CodePage codePage = getCodePage() == CodePage::UTF8 ? CodePage::UTF8 : CodePage::System;
        // A missing or empty value skips the conversion but is still appended, so later strings
        // keep their positions in the list.
        if (value != nullptr && *value != 0 && !text.assign(value).convertTo16Bit(codePage))
            return false;
        static_cast<FStringList*>(context.value)->append(text.text16());
        return true;
    }
    case ContextKind::ObjectList: {
        // ID 0 never gets a target, because readObject does not enter an instance under 0.
        if (!isEmpty)
            return false;
        // 0 is what the writer gives a reference to nothing: it stays one.
        auto reference = referTo(idOf(value), context.owner);
        return static_cast<FObjectList*>(context.value)->append(reference.take());
    }
    case ContextKind::SubList: {
        if (isEmpty)
            return false;
        auto set = makeObject<FAttributes>();
        Context setContext { ContextKind::Set, set.get(), context.owner };
        return readContent(setContext, false) && static_cast<FSubList*>(context.value)->append(set.take());
    }
    default:
        return true;
    }
}

bool FXmlArchiveParser::readBytes(FAttributes* target, CmArray& attributes, bool isEmpty)
{
    const char* name = attributeValue(attributes, "name");
    if (name == nullptr || target == nullptr)
        return false;
    auto bytes = makeObject<FMemoryStream>();
    Context bytesContext { ContextKind::Bytes, bytes.get() };
    return readContent(bytesContext, isEmpty)
        && target->getList().setObject(name, bytes.take(), Ownership::Adopt, AttributeList::kAddAppend);
}

bool FXmlArchiveParser::readObject(const Context& context, CmArray& attributes, bool isEmpty)
{
    if (attributes.count() == 0)
        return true;
    const std::uint64_t id = idOf(attributeValue(attributes, "ID"));
    const char* className = attributeValue(attributes, "class");
    const char* name = attributeValue(attributes, "name");
    // Three forms are told apart from here on: a class with ID 0 is passed over, no class means a
    // reference, and a class with an ID is an instance whose state follows as content.
    if (id == 0 && className != nullptr)
        return isEmpty || passOverElement();
    FAttributes* target = targetOf(context);
    auto* objects = target == nullptr && context.kind == ContextKind::ObjectList
        ? static_cast<FObjectList*>(context.value)
        : nullptr;
    // A reference; ID 0 is what the writer gives a reference to nothing, and stays one.
    if (className == nullptr) {
        if (name == nullptr || (target == nullptr && objects == nullptr))
            return true;
        auto reference = referTo(id, context.owner);
        return target ? target->getList().setObject(name, reference.take(), Ownership::Adopt, AttributeList::kAddAppend)
                      : objects->append(reference.take());
    }
    // m_wantedId is set by readRoot once a root matches the filter. From then on instances with
    // other IDs are passed over whole.
    if (m_wantedId != 0 && id != m_wantedId)
        return isEmpty || passOverElement();
    auto state = makeObject<FAttributes>();
    // The node has to exist before the content is read, because references in the content record
    // it as their owner. A reference to object 7 inside object 3 thus becomes an edge from the
    // node of 3 to the node of 7.
    const std::int32_t node = m_graph.addInstance();
    Context stateContext { ContextKind::Set, state.get(), node };
    if (!readContent(stateContext, isEmpty))
        return false;
    // A class outside the allowed list does not end the reading; the answer is handed to the
    // instance.
    auto instance = makeObject<FXmlInstance>(
        id, className, std::move(state), Attributes::detail::isAllowedClass(className, m_allowed));
    // emplace keeps the first instance of an ID. A later one with the same ID can still be placed
    // in its set or list, but references lead to the first.
    m_instances.emplace(id, Instance { instance, node });
    if (id == m_wantedId && m_references.size() == 1)
        setStop(); // the one root asked for is read
    // An instance inside another object's set or list is entered in the graph too, so that cycles
    // running through such places are found along with those made of references.
    if (name != nullptr && target != nullptr) {
        m_graph.place(node, context.owner);
        return target->getList().setObject(name, instance.take(), Ownership::Adopt, AttributeList::kAddAppend);
    }
    if (objects != nullptr) {
        m_graph.place(node, context.owner);
        return objects->append(instance.take());
    }
    return true; // without a place, the instance lives on in the references to it
}

bool FXmlArchiveParser::readRoot(CmArray& attributes, bool isEmpty)
{
    const char* name = attributeValue(attributes, "name");
    if (name == nullptr)
        return false;
    // A root with content carries attributes and goes into the attribute roots, whatever the
    // filter says. An empty one names an object by ID and becomes a reference among the object
    // roots.
    if (!isEmpty) {
        auto set = makeObject<FAttributes>();
        Context setContext { ContextKind::Set, set.get() };
        return readContent(setContext, false)
            && m_attributeRoots->setObject(name, set.take(), Ownership::Adopt, AttributeList::kAddAppend);
    }
    // IDs written signed keep their low 32 bits.
    const char* idText = attributeValue(attributes, "ID");
    std::uint64_t id = 0;
    // "-2" is read as the signed number -2 and becomes 4294967294, the unsigned value of the same
    // 32 bits.
    if (idText != nullptr && *idText == '-')
        id = std::uint32_t(intOf(idText));
    else
        id = idOf(idText);
    if (id == 0)
        return false;
    if (m_rootFilter != nullptr) {
        if (std::strcmp(name, m_rootFilter) != 0)
            return true;
        m_wantedId = id;
    }
    // A root lies in no object, so its reference has no owner node.
    auto reference = referTo(id, Attributes::detail::PlaceholderGraph::kNone);
    return m_objectRoots->setObject(name, reference.take(), Ownership::Adopt, AttributeList::kAddAppend);
}

// The root element in the document; anything else there is malformed, and elsewhere out of place.
bool FXmlArchiveParser::readOther(const Context& context, const char* name)
{
    if (context.kind != ContextKind::Document)
        return false;
    // The root gets no context of its own. Its children therefore still arrive with the Document
    // context, which the checks for rootObjects and root rely on.
    if (std::strcmp(name, m_rootName) == 0) {
        m_rootSeen = true;
        return true;
    }
    setError(Error::Malformed);
    return false;
}

void FXmlArchiveParser::text(const char* text, std::int32_t length, void* userData)
{
    if (userData == nullptr)
        return;
    auto& context = *static_cast<Context*>(userData);
    if (context.kind == ContextKind::LongText) {
        // Long text is collected piece by piece, so the limit applies to the sum. Since text
        // returns nothing, setError is the way to report a failure.
        if (context.text->size() + std::size_t(length) >= std::size_t(ConstString::kMaxLength))
            setError(Error::Malformed);
        else
            context.text->append(text, std::size_t(length));
        return;
    }
    if (context.kind != ContextKind::Bytes)
        return;
    auto* stream = static_cast<FMemoryStream*>(context.value);
    for (std::int32_t i = 0; i < length; ++i) {
        const int digit = hexDigit(text[i]);
        if (digit < 0)
            continue;
        // The first digit of a pair waits in the context and not in a local, because a pair may be
        // split between two calls. After "4" and then "1F", the byte 0x41 is written and F waits
        // for its partner. Characters that are no hex digits, such as line breaks, are skipped
        // even within a pair.
        if (context.pendingDigit < 0) {
            context.pendingDigit = digit;
            continue;
        }
        const auto byte = static_cast<std::uint8_t>(context.pendingDigit << 4 | digit);
        context.pendingDigit = -1;
        if (stream->writeRaw(&byte, 1) != 1)
            setError(Error::Malformed);
    }
    // A call without characters is taken as the end of the data. The stream is rewound so that its
    // next user starts at the first byte.
    if (length == 0) {
        static_cast<void>(stream->compact()); // a refused shrink keeps the larger block
        stream->rewind();
    }
}
