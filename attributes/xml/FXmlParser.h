#pragma once

#include "attributes/detail/XmlByteReader.h"
#include "attributes/xml/FXmlAttribute.h"

#include "core/base/IPtr.h"
#include "core/text/CodePage.h"
#include "core/text/String.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class CmArray;
class FFileType;
class FStream;

// The system's own streaming XML reader. It pulls bytes from a stream, cuts them into tokens,
// keeps the names of the open elements and calls its subclass for every start tag (with the
// attributes), end tag, run of text and, when asked, comment.
//
// It is byte-oriented: names, values and text arrive as 8-bit text in the document's own
// encoding. Attribute values come with their references replaced by single bytes from the entity
// table (Mac OS Roman column, or ISO 8859-1 with kLatin1References); numeric references give the
// number's low 8 bits. It is lenient: inside an element, markup other than the element's own end
// tag is text; comments nest; a document may end while elements are open. CDATA sections and the
// document type declaration are passed over.
//
// Limits, each a failure rather than a truncation: a tag, name or other token of more than
// kTokenBytes bytes, an attribute name of kNameLimitBytes or more, a value of kValueLimitBytes
// or more, more than kMaxAttributes attributes in one tag, more than kMaxDepth open elements. Text is
// not limited: it arrives in chunks of at most kTokenBytes, each run ending with a call of length
// 0. Nothing is allocated per byte, and no input makes the reader recurse.
//
// parse may be called again from a start-element callback: it then returns right after the end
// tag of the element that is open at the call, which lets a subclass read one element's content
// with state of its own. The element stack, the line count and the code page carry over between
// calls. One thread at a time.
class FXmlParser {
public:
    enum class Buffering { Buffered, Unbuffered };

    // Option bits.
    static constexpr std::int32_t kDeliverComments = 0x01;
    // Inside a value a quote directly after a backslash does not end it (the backslash stays).
    static constexpr std::int32_t kBackslashEscapes = 0x02;
    // While delivering a comment a nested "<!--" delivers the part so far as final, not nesting.
    static constexpr std::int32_t kNestedCommentEndsDelivery = 0x04;
    // Blanks outside tags are text, not separators.
    static constexpr std::int32_t kPreserveWhitespace = 0x08;
    // parse returns as soon as an end tag leaves no element open.
    static constexpr std::int32_t kStopAtRootEnd = 0x10;
    // A value in which a reference produced a byte of 0x80 or more becomes UTF-16 (system code page).
    static constexpr std::int32_t kWideValues = 0x20;
    // Named references take the ISO 8859-1 column.
    static constexpr std::int32_t kLatin1References = 0x40;

    enum class Error : std::int32_t {
        None = 0,
        Malformed = 1,
        Refused = 2, // a callback answered false
        UnexpectedEnd = 3,
        NotEnoughAttributes = 4, // for subclasses
        UnexpectedTag = 5, // for subclasses
    };

    static constexpr std::uint32_t kBlockBytes = 2048;
    static constexpr std::int32_t kTokenBytes = 4096;
    // Attribute names and values must be shorter than these.
    static constexpr std::int32_t kNameLimitBytes = 48;
    static constexpr std::int32_t kValueLimitBytes = 2048;
    static constexpr std::int32_t kMaxAttributes = 256;
    static constexpr std::int32_t kMaxDepth = 64;

    // The stream (may be null) is held with a reference. Unbuffered takes no byte from the stream
    // beyond those the tokenizer looks at.
    explicit FXmlParser(FStream* stream, Buffering buffering = Buffering::Buffered);
    virtual ~FXmlParser();
    FXmlParser(const FXmlParser&) = delete;
    FXmlParser& operator=(const FXmlParser&) = delete;

    // --- What the subclass is told. userData is what parse was given.
    // A start tag: the element name, its attributes in document order (borrowed; see
    // FXmlAttribute), and whether it ended with "/>" (then no end call follows). False fails the
    // parse with Error::Refused.
    [[nodiscard]] virtual bool startElement(const char* name, CmArray& attributes, bool isEmpty, void* userData) = 0;
    // An end tag that matched; not called while passing over an element. False: Error::Refused.
    [[nodiscard]] virtual bool endElement(const char* name, void* userData);
    // A piece of a run of text (length bytes, not terminated); a call of length 0 ends the run.
    virtual void text(const char* text, std::int32_t length, void* userData);
    // A piece of a comment with kDeliverComments: zero-terminated, without its "<" and "-" bytes.
    virtual void comment(const char* text, void* userData, bool isFinal);

    // Reads tokens until the input ends (true unless an error was set), an error (false), the
    // stop flag, or the end tag that closes the element open at the call (true).
    [[nodiscard]] bool parse(void* userData);
    // From a start-element callback: reads on, telling no end tags and no text, until the element
    // open now is closed.
    [[nodiscard]] bool passOverElement();

    // The innermost open element's name, or "".
    [[nodiscard]] const char* getCurrentElement() const;
    [[nodiscard]] Error getError() const { return m_error; }
    // The error's text ("Xml data malformed!" ...); empty for Error::None.
    [[nodiscard]] String getErrorText() const;
    [[nodiscard]] static String errorText(Error error);
    // "Line N" for the line the tokenizer stands on.
    [[nodiscard]] String getLineText() const;
    [[nodiscard]] std::int32_t getLineCount() const { return m_lineCount; }

    [[nodiscard]] std::int32_t getOptions() const { return m_options; }
    void setOptions(std::int32_t options) { m_options = options; }
    // CodePage::UTF8 once a processing instruction declared encoding="utf-8"; System before.
    [[nodiscard]] CodePage getCodePage() const { return m_codePage; }

    // Replaces the references in the zero-terminated text in place (see the class comment); each
    // that is unknown, unreadable, out of range or stands for 0 stays as it is. Sets *nonAsciiOut
    // (when given) when a byte of 0x80 or more was produced. Linear in the text's length.
    static bool decodeEntities(char* text, bool* nonAsciiOut, bool latin1);

    // Options of normalizeText, in the first byte of its output.
    static constexpr std::uint8_t kLineEndsAsBlanks = 0x01;
    static constexpr std::uint8_t kDecodeReferences = 0x02;
    // Writes the text after out[0] (the options byte; out holds at least length + 1 bytes): blanks
    // and tabs at the start and after each line end dropped, each line end (CR or LF with one
    // directly following CR or LF) one LF or, with kLineEndsAsBlanks, one blank; with
    // kDecodeReferences, references of at most 10 bytes without white space replaced (Mac OS
    // Roman column). Returns the bytes written after the options byte.
    static std::int32_t normalizeText(char* out, const char* text, std::int32_t length);

    // The "XML File" type (extension "xml", MIME type "text/xml"), registered at start-up.
    [[nodiscard]] static const FFileType& fileType();

protected:
    void setError(Error error) { m_error = error; }
    // Ends the running parse successfully at the next token, and every later one at once.
    void setStop() { m_stop = true; }
    [[nodiscard]] bool isStopped() const { return m_stop; }
    [[nodiscard]] bool isPassingOver() const { return m_passingOver; }
    // How many elements are open: the parse that returns with more open than at its call met the
    // end of the input inside them.
    [[nodiscard]] std::size_t openElementCount() const { return m_elements.size(); }
    // Holds the stream with a reference and reads it from its position on.
    void setStream(FStream* stream);
    // Steps the stream back to just after the last byte consumed.
    void syncStream();

private:
    enum class Token {
        End = 0,
        Error = 1,
        StartTag = 2,
        EndTag = 3,
        EmptyTagEnd = 4,
        Attribute = 5,
        TagEnd = 6,
        Text = 7,
        LineEnd = 8,
        Blanks = 9,
        ProcessingStart = 10,
        ProcessingEnd = 11,
        CommentStart = 12,
        CDataStart = 14,
        DocTypeStart = 16,
    };
    enum class CommentHandling { PassOver, Deliver };
    using AttributePool = std::vector<IPtr<FXmlAttribute>>;

    // --- Tokens (FXmlParserTokens.cpp); the token's bytes go to m_token.
    Token nextToken(bool inTag);
    Token readMarkupToken();
    Token readFixedToken(Token kind, std::int32_t length);
    Token readNameToken(Token kind, bool (*endsName)(int byte));
    Token readEndTagToken();
    Token readAttributeToken(int first);
    Token readTextToken(int first);
    Token readBlanks();
    Token readLineEnd(int first);
    bool appendToken(int byte);
    [[nodiscard]] bool endsTextToken();

    // --- Elements (FXmlParser.cpp).
    void handleStartTag(void* userData);
    void handleEndTag(void* userData);
    void handleProcessingInstruction();
    // Reads the tag's attributes into the list; the token kind that ended them.
    Token readTagAttributes(CmArray& attributes, bool processing);
    [[nodiscard]] bool parseAttribute(CmArray& attributes);
    void returnToPool(CmArray& attributes);

    // --- Text and passed-over sections (FXmlParserSections.cpp).
    void handleText(void* userData);
    void handleComment(CommentHandling handling, void* userData);
    void passOverCData();
    void passOverDocType();
    void deliverChunk(std::int32_t& length, void* userData);
    void countLineEnd(int byte);
    void endOfInputInText();

    IPtr<FStream> m_stream;
    Attributes::detail::XmlByteReader m_reader;
    std::int32_t m_lineCount = 0;
    int m_previousLineByte = 0;
    bool m_passingOver = false;
    bool m_stop = false;
    Error m_error = Error::None;
    std::vector<std::string> m_elements;
    AttributePool m_attributePool;
    std::int32_t m_options = 0;
    CodePage m_codePage = CodePage::System;
    std::array<char, kTokenBytes + 1> m_token {};
    std::int32_t m_tokenLength = 0;
    std::array<char, kTokenBytes + 1> m_chunk {};
};
