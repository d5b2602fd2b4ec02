#pragma once

#include "attributes/xml/INewXmlParser.h"

#include "core/base/IPtr.h"
#include "objects/CmObject.h"

#include <cstdint>

struct XML_ParserStruct;

// The XML reader over the expat library: a stream is read in blocks of kBlockBytes, expat's
// callbacks (start and end of elements, text, comments) go to the INewXmlHandler, and the parse
// ends at the end of the document element. Bytes after it are left in the stream: the stream is
// put on the first byte behind the document, counted from where the stream stood when the parse
// began.
//
// Safe with documents from outside: no external entity (DTD subset or SYSTEM entity) is ever
// loaded, parameter entities are not parsed and expat's limits on entity amplification apply, so
// an expanding document fails early with bounded memory.
//
// Not copyable, since it owns the expat parser: clone answers null. One thread per parser.
class FXmlParser2 : public CmObject, public INewXmlParser {
    DECLARE_CMOBJECT_CLASS(FXmlParser2, CmObject, "FXmlParser2")
    DECLARE_FOBJECT_REFCOUNT(CmObject)

    static constexpr std::int32_t kBlockBytes = 0x8000;

    // handler: kept with a reference (may be null). encoding: expat's name of the document's
    // encoding, or null to take it from the document.
    explicit FXmlParser2(INewXmlHandler* handler = nullptr, const char* encoding = nullptr);
    FXmlParser2(const FXmlParser2&) = delete;
    FXmlParser2& operator=(const FXmlParser2&) = delete;

    // INewXmlParser, then CmObject's interfaces.
    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override;
    [[nodiscard]] IPtr<CmObject> clone() const override;

    void setHandler(INewXmlHandler* handler) override;
    [[nodiscard]] bool parse(IBStream* stream) override;
    void stop() override;
    bool suspend() override;
    [[nodiscard]] bool resume(IBStream* stream) override;
    bool reset(const char* encoding) override;
    [[nodiscard]] bool setEncoding(const char* encoding) override;
    [[nodiscard]] bool getErrorText(IStringResult& result) override;

    // expat's line of the current event (from 1), one less after stop.
    [[nodiscard]] std::int32_t getLineNumber() const;
    // expat's error code of the last failure; 0 when there is none.
    [[nodiscard]] std::int32_t getErrorCode() const;

protected:
    ~FXmlParser2() override;

private:
    void installCallbacks();
    // What a parsed block means: the document ends, the parse continues, or fails.
    enum class BlockResult { Finished, Continue, Failed };
    [[nodiscard]] BlockResult afterBlock(bool parsed, bool finalBlock, IBStream* stream);
    [[nodiscard]] bool leaveStreamBehindDocument(IBStream* stream);

    // The parser's callback for one handler event: Forward<&INewXmlHandler::comment>::call.
    template <auto Event> struct Forward;

    XML_ParserStruct* m_parser;
    IPtr<INewXmlHandler> m_handler;
    // Where the stream stood when this document's first block was read.
    std::int64_t m_streamOrigin = 0;
    // Whether the block in expat when the handler suspended was the last one.
    bool m_suspendedInFinalBlock = false;
};
