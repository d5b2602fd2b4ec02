/*
 * Feeds a stream to expat block by block and hands expat's events to an INewXmlHandler. parse
 * reads the blocks, and afterBlock decides after each one whether to go on; resume finishes the
 * block held by expat, asks afterBlock too, and then falls back into parse. The callbacks find
 * their object through expat's user data, so installCallbacks has to run again after each expat
 * reset. The stream position recorded at a document's first block is what later lets the stream be
 * put back behind the document.
 */
#include "attributes/xml/FXmlParser2.h"

#include "attributes/xml/INewXmlHandler.h"
#include "core/base/MetaClass.h"
#include "core/streaming/IBStream.h"
#include "core/text/IStringResult.h"
#include "core/text/String.h"

#include <expat.h>

const MetaClass FXmlParser2::kMetaClass("FXmlParser2", nullptr, nullptr, &CmObject::kMetaClass);

namespace {

FUnknown* createParserInterface()
{
    // The cast picks the INewXmlParser base, which is the interface kParserRecord registers this
    // function under; the class has two bases, so the pointers need not be equal.
    return static_cast<INewXmlParser*>(new FXmlParser2);
}

// Creatable by class ID only.
const MetaClass kParserRecord(nullptr, &createParserInterface, INewXmlParser::iid.bytes());

FXmlParser2& parserOf(void* userData)
{
    // Undoes the conversion in installCallbacks, which passes this as an FXmlParser2*. Passing a
    // pointer to one of the bases there would make this cast wrong.
    return *static_cast<FXmlParser2*>(userData);
}

} // namespace

// The event's own arguments are deduced from the member pointer, so call takes the user data
// followed by just those. That must be the signature expat's setter wants, or the code does not
// compile.
template <typename... Arguments, void (INewXmlHandler::*Event)(INewXmlParser*, Arguments...)>
struct FXmlParser2::Forward<Event> {
    static void call(void* userData, Arguments... arguments)
    {
        FXmlParser2& parser = parserOf(userData);
        if (const IPtr<INewXmlHandler> handler = parser.m_handler) // kept should it replace itself
            (handler.get()->*Event)(&parser, arguments...);
    }
};

// XML_ParserCreate answers null when memory runs out. The constructor does not report it, which is
// why the other methods test m_parser first.
FXmlParser2::FXmlParser2(INewXmlHandler* handler, const char* encoding)
    : m_parser(XML_ParserCreate(encoding))
    , m_handler(handler)
{
    installCallbacks();
}

FXmlParser2::~FXmlParser2()
{
    if (m_parser)
        XML_ParserFree(m_parser);
}

// Runs for a new parser and after XML_ParserReset, which clears the handlers and the user data.
// The two members at the end belong to one document and start afresh with it.
void FXmlParser2::installCallbacks()
{
    if (!m_parser)
        return;
    XML_SetUserData(m_parser, this);
    XML_SetElementHandler(
        m_parser, &Forward<&INewXmlHandler::startElement>::call, &Forward<&INewXmlHandler::endElement>::call);
    XML_SetCharacterDataHandler(m_parser, &Forward<&INewXmlHandler::characterData>::call);
    XML_SetCommentHandler(m_parser, &Forward<&INewXmlHandler::comment>::call);
    // Said outright, though it is expat's default: nothing outside the document is ever read.
    XML_SetParamEntityParsing(m_parser, XML_PARAM_ENTITY_PARSING_NEVER);
    m_streamOrigin = 0;
    m_suspendedInFinalBlock = false;
}

ResultCode FXmlParser2::queryInterface(const TUID& iid, void** object)
{
    if (answerQuery<INewXmlParser>(this, iid, object))
        return kResultOk;
    return CmObject::queryInterface(iid, object);
}

IPtr<CmObject> FXmlParser2::clone() const
{
    return nullptr;
}

void FXmlParser2::setHandler(INewXmlHandler* handler)
{
    m_handler = handler;
}

// True means the document ended or the handler suspended, so a caller that suspends must remember
// it. While suspended, a direct call fails because expat gives out no buffer; resume is the way
// on.
bool FXmlParser2::parse(IBStream* stream)
{
    if (!m_parser || !stream)
        return false;
    XML_ParsingStatus status {};
    XML_GetParsingStatus(m_parser, &status);
    // Only before the first block: resume also comes through here in mid-document, when the stream
    // has moved on and a new origin would spoil the final seek.
    if (status.parsing == XML_INITIALIZED && stream->tell(&m_streamOrigin) != kResultOk)
        m_streamOrigin = 0;
    for (;;) {
        void* block = XML_GetBuffer(m_parser, kBlockBytes);
        if (!block)
            return false;
        std::int32_t count = 0;
        if (stream->read(block, kBlockBytes, &count) != kResultOk || count < 0)
            count = 0; // a failed read ends the document; expat says what is missing
        // Only an empty read ends the input, so short reads are fine. The empty last block makes
        // expat report elements still open.
        const bool finalBlock = count == 0;
        const bool parsed = XML_ParseBuffer(m_parser, count, finalBlock) != XML_STATUS_ERROR;
        switch (afterBlock(parsed, finalBlock, stream)) {
        case BlockResult::Finished:
            return true;
        case BlockResult::Failed:
            return false;
        case BlockResult::Continue:
            break;
        }
    }
}

FXmlParser2::BlockResult FXmlParser2::afterBlock(bool parsed, bool finalBlock, IBStream* stream)
{
    if (!parsed) {
        // The document itself is complete; what follows it belongs to the stream's next reader.
        if (XML_GetErrorCode(m_parser) == XML_ERROR_JUNK_AFTER_DOC_ELEMENT)
            return leaveStreamBehindDocument(stream) ? BlockResult::Finished : BlockResult::Failed;
        return BlockResult::Failed;
    }
    XML_ParsingStatus status {};
    XML_GetParsingStatus(m_parser, &status);
    // Tested before finalBlock, because a suspended parse must hand control back whichever block
    // it is in. resume needs the flag: without it, it would try to feed another block to a parser
    // that has finished.
    if (status.parsing == XML_SUSPENDED) {
        m_suspendedInFinalBlock = finalBlock;
        return BlockResult::Finished;
    }
    return finalBlock ? BlockResult::Finished : BlockResult::Continue;
}

bool FXmlParser2::leaveStreamBehindDocument(IBStream* stream)
{
    // Blocks run past the document, so the stream has to go back. With the origin at 100 and
    // expat's index at 250, the first read may have reached 32868 and the seek goes to 350.
    const XML_Index index = XML_GetCurrentByteIndex(m_parser);
    if (index <= 0)
        return true;
    std::int64_t position = 0;
    return stream->seek(m_streamOrigin + index, 0, &position) == kResultOk;
}

// Meant for use inside a handler event: the running parse then fails with XML_ERROR_ABORTED and
// cannot be resumed.
void FXmlParser2::stop()
{
    if (m_parser)
        static_cast<void>(XML_StopParser(m_parser, XML_FALSE)); // expat records why it could not
}

// Answers true in every case. expat may still deliver an event afterwards, such as the end of an
// empty element whose start suspended.
bool FXmlParser2::suspend()
{
    if (m_parser)
        static_cast<void>(XML_StopParser(m_parser, XML_TRUE)); // expat records why it could not
    return true;
}

bool FXmlParser2::resume(IBStream* stream)
{
    if (!m_parser || !stream)
        return false;
    const bool parsed = XML_ResumeParser(m_parser) != XML_STATUS_ERROR;
    if (!parsed && XML_GetErrorCode(m_parser) == XML_ERROR_NOT_SUSPENDED)
        return false;
    // The rest of the block that was in expat when the handler suspended.
    switch (afterBlock(parsed, m_suspendedInFinalBlock, stream)) {
    case BlockResult::Finished:
        return true;
    case BlockResult::Failed:
        return false;
    case BlockResult::Continue:
        break;
    }
    // Needs the same stream as before, standing where the last read left it.
    return parse(stream);
}

bool FXmlParser2::reset(const char* encoding)
{
    if (m_parser) {
        static_cast<void>(XML_ParserReset(m_parser, encoding)); // fails only while a callback runs
        installCallbacks();
    }
    return true;
}

// expat refuses this while a parse is running or suspended, so call it before parse.
bool FXmlParser2::setEncoding(const char* encoding)
{
    return m_parser && XML_SetEncoding(m_parser, encoding) == XML_STATUS_OK;
}

bool FXmlParser2::getErrorText(IStringResult& result)
{
    const XML_Error code = m_parser ? XML_GetErrorCode(m_parser) : XML_ERROR_NONE;
    const XML_LChar* description = XML_ErrorString(code);
    if (code == XML_ERROR_NONE || !description)
        return false;
    String text;
    text.format("Xml Error: %s \r\nLine: %lld", description, static_cast<long long>(getLineNumber()));
    text.passToResult(result);
    return true;
}

std::int32_t FXmlParser2::getLineNumber() const
{
    if (!m_parser)
        return 0;
    auto line = static_cast<std::int32_t>(XML_GetCurrentLineNumber(m_parser));
    if (XML_GetErrorCode(m_parser) == XML_ERROR_ABORTED)
        --line;
    return line;
}

std::int32_t FXmlParser2::getErrorCode() const
{
    return m_parser ? static_cast<std::int32_t>(XML_GetErrorCode(m_parser)) : 0;
}
