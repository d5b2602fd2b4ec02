#pragma once

#include "attributes/xml/FXmlParser.h"
#include "attributes/xml/IXmlParser2.h"

#include <atomic>
#include <cstdint>

// The tokenizer offered to components as IXmlParser2: start tags, end tags and text go to the
// caller's IXmlParserHandler; comments are not passed on. A start tag with more than
// kMaxHandlerAttributes attributes is refused without reaching the handler.
//
// Reference counted through its interface: a new parser has count 1 and the last release deletes
// it (made with makeObject or through the class registry by either interface ID). One thread at a
// time.
class FPlugXmlParser : public FXmlParser, public IXmlParser2 {
public:
    static constexpr std::int32_t kMaxHandlerAttributes = 50;

    FPlugXmlParser();

    // --- FUnknown: answers FUnknown, IXmlParser and IXmlParser2.
    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override;
    std::uint32_t addRef() override;
    std::uint32_t release() override;

    // --- IXmlParser2.
    [[nodiscard]] std::int32_t open(IBStream* stream, IXmlParserHandler* handler) override;
    [[nodiscard]] std::int32_t parse(void* userData) override;
    [[nodiscard]] std::int32_t stop(std::int32_t mode) override;
    using FXmlParser::getCurrentElement;
    std::int32_t getCurrentElement(String& name) override;
    void setPreserveWhitespace(bool on) override;
    void setStopAtRootEnd() override;
    std::int32_t syncStream() override;

protected:
    ~FPlugXmlParser() override = default;

    // --- FXmlParser: forwarded to the handler.
    [[nodiscard]] bool startElement(const char* name, CmArray& attributes, bool isEmpty, void* userData) override;
    [[nodiscard]] bool endElement(const char* name, void* userData) override;
    void text(const char* text, std::int32_t length, void* userData) override;

private:
    std::atomic<std::uint32_t> m_refCount { 1 };
    IXmlParserHandler* m_handler = nullptr;
};
