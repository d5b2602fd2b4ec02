#pragma once

#include "attributes/xml/FXmlParser.h"

#include <cstdint>
#include <string>

class CmObject;
class FAttributes;
class FStream;

// Reads the attribute-set form of FXmlArchive: every element's content is read by a nested parse
// with a context of its own (the set, list, byte block or text it fills), so the nesting of the
// file is bounded by the tokenizer's depth limit. Used by FXmlArchive only.
class FXmlArchiveParser : public FXmlParser {
public:
    // The stream and the set are borrowed; rootName must outlive the parser.
    FXmlArchiveParser(FStream& stream, FAttributes& target, const char* rootName);

    // The whole document; true when the tokenizer succeeded and the root element was met.
    [[nodiscard]] bool read();

    // What an element's content fills.
    enum class ContextKind { Document, Set, Bytes, IntList, FloatList, StringList, SubList, LongText };
    struct Context {
        ContextKind kind;
        CmObject* value = nullptr; // the set, list or memory stream; borrowed
        std::string* text = nullptr; // LongText
        int pendingDigit = -1; // Bytes: the high digit waiting for its pair
    };

protected:
    [[nodiscard]] bool startElement(const char* name, CmArray& attributes, bool isEmpty, void* userData) override;
    void text(const char* text, std::int32_t length, void* userData) override;

private:
    // The set that entries of the context go to; null for list and byte contexts.
    [[nodiscard]] FAttributes* targetOf(const Context& context) const;
    // Reads the element's content into the context (nothing for an empty element).
    [[nodiscard]] bool readContent(Context& context, bool isEmpty);

    [[nodiscard]] bool readNumber(FAttributes* target, CmArray& attributes, bool isFloat);
    [[nodiscard]] bool readString(FAttributes* target, CmArray& attributes, bool isEmpty);
    [[nodiscard]] bool readMember(FAttributes* target, CmArray& attributes, bool isEmpty);
    [[nodiscard]] bool readList(FAttributes* target, CmArray& attributes, bool isEmpty);
    [[nodiscard]] bool readItem(Context& context, CmArray& attributes, bool isEmpty);
    [[nodiscard]] bool readBytes(FAttributes* target, CmArray& attributes, bool isEmpty);
    [[nodiscard]] bool readOther(const Context& context, const char* name);

    FAttributes& m_target;
    const char* m_rootName;
    bool m_rootSeen = false;
};
