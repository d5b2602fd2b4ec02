/*
 * Adapts the tokenizer's virtual callbacks to a handler interface and makes the parser creatable
 * by interface ID. A caller goes through open first, which stores the handler and passes the
 * stream to the base class. It then calls parse, which runs the base tokenizer; the callbacks for
 * start tags, end tags and text arrive here and go on to that handler with the caller's userData.
 * Until a handler is set, parse and stop answer kNoHandler.
 */
#include "attributes/xml/FPlugXmlParser.h"

#include "attributes/xml/IXmlParserHandler.h"
#include "core/base/MetaClass.h"
#include "files/streams/FStream.h"
#include "objects/CmArray.h"

#include <array>

namespace {

FUnknown* createParserInterface()
{
    // The new parser's count of 1 passes to the caller, who must release it.
    return static_cast<IXmlParser2*>(new FPlugXmlParser);
}

// Creatable by class ID only: the records carry no name.
const MetaClass kParserRecord(nullptr, &createParserInterface, IXmlParser::iid.bytes());
const MetaClass kParser2Record(nullptr, &createParserInterface, IXmlParser2::iid.bytes());

} // namespace

FPlugXmlParser::FPlugXmlParser()
    : FXmlParser(nullptr, Buffering::Buffered)
{ }

ResultCode FPlugXmlParser::queryInterface(const TUID& iid, void** object)
{
    if (iidEqual(iid, FUnknown::iid) || iidEqual(iid, IXmlParser::iid) || iidEqual(iid, IXmlParser2::iid)) {
        addRef();
        *object = static_cast<IXmlParser2*>(this);
        return kResultOk;
    }
    *object = nullptr;
    return kNoInterface;
}

std::uint32_t FPlugXmlParser::addRef()
{
    return ++m_refCount;
}

std::uint32_t FPlugXmlParser::release()
{
    // The result is copied first because the member no longer exists after the delete.
    const std::uint32_t count = --m_refCount;
    if (count == 0)
        delete this;
    return count;
}

std::int32_t FPlugXmlParser::open(IBStream* stream, IXmlParserHandler* handler)
{
    if (m_handler != nullptr)
        return kHandlerAlreadySet;
    // Kept as a plain pointer without a reference, so the handler must outlive the parsing.
    m_handler = handler;
    auto* source = castObject<FStream>(stream);
    if (source == nullptr)
        return kNotAStream;
    setStream(source);
    return kOpened;
}

std::int32_t FPlugXmlParser::parse(void* userData)
{
    if (m_handler == nullptr)
        return kNoHandler;
    return FXmlParser::parse(userData) ? 0 : 1;
}

std::int32_t FPlugXmlParser::stop(std::int32_t mode)
{
    if (m_handler == nullptr)
        return kNoHandler;
    // Only mode 1 reports Refused; every other value, 0 included, reports Malformed.
    setError(mode == 1 ? Error::Refused : Error::Malformed);
    return 0;
}

std::int32_t FPlugXmlParser::getCurrentElement(String& name)
{
    name.assign(FXmlParser::getCurrentElement());
    return 0;
}

void FPlugXmlParser::setPreserveWhitespace(bool on)
{
    setOptions(on ? (getOptions() | kPreserveWhitespace) : (getOptions() & ~kPreserveWhitespace));
}

void FPlugXmlParser::setStopAtRootEnd()
{
    setOptions(getOptions() | kStopAtRootEnd);
}

std::int32_t FPlugXmlParser::syncStream()
{
    FXmlParser::syncStream();
    return 0;
}

bool FPlugXmlParser::startElement(const char* name, CmArray& attributes, bool isEmpty, void* userData)
{
    const std::int32_t count = attributes.count();
    // Checked before the arrays are filled, since they have exactly kMaxHandlerAttributes slots:
    // 50 attributes fit, 51 are refused.
    if (m_handler == nullptr || count > kMaxHandlerAttributes)
        return false;
    std::array<const char*, kMaxHandlerAttributes> names {};
    std::array<const char*, kMaxHandlerAttributes> values {};
    for (std::int32_t i = 0; i < count; ++i) {
        auto* attribute = static_cast<FXmlAttribute*>(attributes.at(i));
        names[std::size_t(i)] = attribute->getName().text8();
        values[std::size_t(i)] = attribute->getValue().text8();
    }
    // Both arrays live only for this call, so the handler must not keep pointers to them.
    return m_handler->startElement(this, name, count, names.data(), values.data(), isEmpty ? 1 : 0, userData);
}

bool FPlugXmlParser::endElement(const char* name, void* userData)
{
    return m_handler != nullptr && m_handler->endElement(this, name, userData);
}

void FPlugXmlParser::text(const char* text, std::int32_t length, void* userData)
{
    if (m_handler != nullptr)
        m_handler->text(this, text, length, userData);
}
