/*
 * Turns the tokens of a stream into calls to a subclass and checks end tags against a stack of
 * open element names. parse is the dispatching loop; for a start tag the attributes are gathered
 * first, then startElement runs and may call parse again, and the stack depth at that call decides
 * where the inner parse returns. Handlers report failure through m_error, which the loop tests
 * before each token. The stack and the stop flag outlast a single parse, while the error is
 * cleared when one begins. Attribute objects move between the tags' lists and a pool.
 */
#include "attributes/xml/FXmlParser.h"

#include "core/base/OneTimeProcedure.h"
#include "files/paths/FFileType.h"
#include "files/streams/FStream.h"
#include "objects/CmArray.h"

#include <cstring>
#include <mutex>
#include <string_view>

namespace {

bool registerXmlFileType()
{
    FFileType::registerType(FXmlParser::fileType()); // once: a type registered again adds nothing
    return true;
}

const OneTimeProcedure kRegistration(OneTimeProcedure::Kind::Init, &registerXmlFileType, "FXmlParser", 0);

bool isWhiteSpace(char byte)
{
    return byte == ' ' || byte == '\t' || byte == '\r' || byte == '\n';
}

// Splits an attribute token, "name = 'value'", into its name and value in place (both end up
// zero-terminated inside the token). False when it does not have that form or a part is too long.
bool splitAttribute(char* token, bool backslashEscapes, char*& name, char*& value)
{
    char* cursor = token;
    name = cursor;
    while (*cursor != 0 && *cursor != '=' && !isWhiteSpace(*cursor))
        ++cursor;
    if (cursor - name >= FXmlParser::kNameLimitBytes)
        return false;
    // The terminator is written here only at the very end: in "a='1'" this is the position of the
    // "=", which still has to be tested.
    char* nameEnd = cursor;
    while (isWhiteSpace(*cursor))
        ++cursor;
    if (*cursor++ != '=')
        return false;
    while (isWhiteSpace(*cursor))
        ++cursor;
    const char quote = *cursor++;
    if (quote != '"' && quote != '\'')
        return false;
    value = cursor;
    char previous = 0;
    // Only the one byte before the quote is looked at, so with backslashEscapes a quote after two
    // backslashes does not end the value either.
    while (*cursor != 0 && !(*cursor == quote && !(backslashEscapes && previous == '\\')))
        previous = *cursor++;
    if (cursor - value >= FXmlParser::kValueLimitBytes)
        return false;
    *cursor = 0;
    *nameEnd = 0;
    return true;
}

} // namespace

FXmlParser::FXmlParser(FStream* stream, Buffering buffering)
    : m_reader(buffering == Buffering::Buffered ? kBlockBytes : 1)
{
    setStream(stream);
}

FXmlParser::~FXmlParser() = default;

bool FXmlParser::endElement(const char* /*name*/, void* /*userData*/)
{
    return true;
}

void FXmlParser::text(const char* /*text*/, std::int32_t /*length*/, void* /*userData*/) { }

void FXmlParser::comment(const char* /*text*/, void* /*userData*/, bool /*isFinal*/) { }

const FFileType& FXmlParser::fileType()
{
    // Built on the first call, so the start-up registration can use it whatever order static
    // objects are initialized in.
    static const FFileType type(u"XML File", nullptr, u"xml", u"xml", u"text/xml", nullptr);
    return type;
}

// Member and reader must change together. The open elements, line count, code page and stop flag
// keep their values.
void FXmlParser::setStream(FStream* stream)
{
    m_stream = stream;
    m_reader.setStream(stream);
}

void FXmlParser::syncStream()
{
    m_reader.giveBackUnread();
}

bool FXmlParser::parse(void* userData)
{
    m_error = Error::None;
    // With 2 elements open at the call, the end tag that leaves 1 satisfies 1 + 1 == 2 and ends
    // this parse. An outermost call starts at 0, which the sum can never equal, so it reads on.
    const std::size_t depthAtCall = m_elements.size();
    for (;;) {
        // An error from a nested parse is still set here, so the outer parse fails too, even if
        // the callback answered true.
        if (m_error != Error::None)
            return false;
        if (m_stop)
            return true;
        switch (nextToken(false)) {
        case Token::End:
            return m_error == Error::None;
        case Token::StartTag:
            handleStartTag(userData);
            break;
        case Token::EndTag:
            handleEndTag(userData);
            if (m_error == Error::None
                && (((m_options & kStopAtRootEnd) != 0 && m_elements.empty()) || m_elements.size() + 1 == depthAtCall))
                return true;
            break;
        case Token::Text:
            handleText(userData);
            break;
        case Token::LineEnd:
        case Token::Blanks:
            break;
        case Token::ProcessingStart:
            handleProcessingInstruction();
            break;
        case Token::CommentStart:
            handleComment(
                (m_options & kDeliverComments) != 0 ? CommentHandling::Deliver : CommentHandling::PassOver, userData);
            break;
        case Token::CDataStart:
            passOverCData();
            break;
        case Token::DocTypeStart:
            passOverDocType();
            break;
        // Kinds that belong inside a tag, such as TagEnd, and Token::Error end here.
        default:
            m_error = Error::Malformed;
            return false;
        }
    }
}

// startElement is still called for inner start tags, with null userData, so an override has to
// check isPassingOver. Call this only for an element that is not empty: an empty one is not on the
// stack, and the rest of its parent would be passed over instead.
bool FXmlParser::passOverElement()
{
    const bool wasPassingOver = m_passingOver;
    m_passingOver = true;
    const bool parsed = parse(nullptr);
    m_passingOver = wasPassingOver;
    return parsed;
}

void FXmlParser::handleStartTag(void* userData)
{
    // The callback may parse on, which reuses the token buffer: the name is copied first.
    const std::string name(m_token.data() + 1, static_cast<std::size_t>(m_tokenLength - 1));
    auto attributes = makeObject<CmArray>(0, 10);
    attributes->setOwnership(Ownership::Adopt);
    const Token end = readTagAttributes(*attributes, false);
    const bool isEmpty = end == Token::EmptyTagEnd;
    if (m_error == Error::None && end != Token::TagEnd && !isEmpty)
        m_error = Error::Malformed;
    // Empty elements are never pushed and so do not count: with 64 open, "<a/>" is accepted and
    // "<a>" fails.
    if (m_error == Error::None && !isEmpty && m_elements.size() >= static_cast<std::size_t>(kMaxDepth))
        m_error = Error::Malformed;
    if (m_error == Error::None) {
        // Pushed before the callback, so that a parse started there counts this element as open
        // and returns at its end tag.
        if (!isEmpty)
            m_elements.push_back(name);
        // An error already set by the callback or a nested parse is more precise than Refused and
        // is kept.
        if (!startElement(name.c_str(), *attributes, isEmpty, userData) && m_error == Error::None)
            m_error = Error::Refused;
    }
    // Done only after the callback, which keeps the attributes valid there even while it parses
    // on; a nested tag fills a list of its own.
    returnToPool(*attributes);
}

void FXmlParser::handleEndTag(void* userData)
{
    if (m_elements.empty()) {
        m_error = Error::Malformed;
        return;
    }
    const std::string name = std::move(m_elements.back());
    m_elements.pop_back();
    const std::string_view closing(m_token.data() + 2, static_cast<std::size_t>(m_tokenLength - 2));
    if (!closing.starts_with(name)) {
        m_error = Error::Malformed;
        return;
    }
    // The name is off the stack by now, so getCurrentElement gives the parent inside endElement.
    if (!m_passingOver && !endElement(name.c_str(), userData))
        m_error = Error::Refused;
}

void FXmlParser::handleProcessingInstruction()
{
    auto attributes = makeObject<CmArray>(0, 10);
    attributes->setOwnership(Ownership::Adopt);
    if (readTagAttributes(*attributes, true) != Token::ProcessingEnd && m_error == Error::None)
        m_error = Error::Malformed;
    // The instruction's target is not looked at, so any processing instruction can switch the code
    // page, and none switches it back.
    for (std::int32_t i = 0; m_error == Error::None && i < attributes->count(); ++i) {
        auto* attribute = static_cast<FXmlAttribute*>(attributes->at(i));
        if (std::strcmp(attribute->getName().text8(), "encoding") == 0
            && std::strcmp(attribute->getValue().text8(), "utf-8") == 0)
            m_codePage = CodePage::UTF8;
    }
    returnToPool(*attributes);
}

FXmlParser::Token FXmlParser::readTagAttributes(CmArray& attributes, bool processing)
{
    for (;;) {
        const Token token = nextToken(true);
        switch (token) {
        case Token::Blanks:
            break;
        case Token::LineEnd:
            // Line ends merely separate attributes in a start tag, but in a processing instruction
            // they end the reading, which the caller treats as malformed.
            if (processing)
                return token;
            break;
        case Token::Attribute:
            if (!parseAttribute(attributes)) {
                m_error = Error::Malformed;
                return token;
            }
            break;
        default:
            return token;
        }
    }
}

bool FXmlParser::parseAttribute(CmArray& attributes)
{
    char* name = nullptr;
    char* value = nullptr;
    // The count is tested before adding, so attribute 256 is accepted and the next one fails the
    // tag.
    if (attributes.count() >= kMaxAttributes
        || !splitAttribute(m_token.data(), (m_options & kBackslashEscapes) != 0, name, value))
        return false;
    bool nonAscii = false;
    // Decoding must follow the split: a "&quot;" decoded earlier would end the value at the wrong
    // place.
    decodeEntities(value, &nonAscii, (m_options & kLatin1References) != 0);
    IPtr<FXmlAttribute> attribute;
    if (m_attributePool.empty()) {
        attribute = makeObject<FXmlAttribute>();
    } else {
        attribute = std::move(m_attributePool.back());
        m_attributePool.pop_back();
    }
    attribute->getName().assign(name);
    attribute->getValue().assign(value);
    // nonAscii is set by decoded references only; bytes of 0x80 or more that stand in the document
    // itself do not widen the value.
    if ((m_options & kWideValues) != 0 && nonAscii)
        static_cast<void>(attribute->getValue().convertTo16Bit(CodePage::System)); // kept 8-bit when it fails
    return attributes.add(attribute.take());
}

void FXmlParser::returnToPool(CmArray& attributes)
{
    // The pool must receive the objects before removeAll empties the list.
    for (std::int32_t i = 0; i < attributes.count(); ++i)
        m_attributePool.emplace_back(static_cast<FXmlAttribute*>(attributes.at(i)));
    attributes.removeAll();
}

const char* FXmlParser::getCurrentElement() const
{
    // The pointer is into the stack's string, so copy the name before parsing on.
    return m_elements.empty() ? "" : m_elements.back().c_str();
}

String FXmlParser::errorText(Error error)
{
    switch (error) {
    case Error::Malformed:
        return String(u"Xml data malformed!");
    case Error::Refused:
        return String(u"Unexpected tag or invalid attributes!");
    case Error::UnexpectedEnd:
        return String(u"Unexpected end of file!");
    case Error::NotEnoughAttributes:
        return String(u"Not enough actual attributes in tag!");
    case Error::UnexpectedTag:
        return String(u"Unexpected Tag!");
    case Error::None:
        break;
    }
    return String(u"");
}

String FXmlParser::getErrorText() const
{
    return errorText(m_error);
}

String FXmlParser::getLineText() const
{
    String text;
    text.format(u"Line %d", m_lineCount + 1);
    return text;
}
