#pragma once

#include "attributes/detail/PlaceholderGraph.h"
#include "attributes/xml/FXmlParser.h"
#include "core/base/IPtr.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

class AttributeList;
class CmObject;
class FAttributes;
class FStream;
class FXmlInstance;
class FXmlReference;

// Reads FXmlArchive's documents: every element's content is read by a nested parse with a context
// of its own (the set, list, byte block or text it fills), so the nesting of the file is bounded
// by the tokenizer's depth limit. Objects become placeholders, made only of the allowed classes;
// the references are tied once the document was read. Used by FXmlArchive only.
class FXmlArchiveParser : public FXmlParser {
public:
    // The attribute-set form into the set. Everything given is borrowed and must outlive the
    // parser.
    FXmlArchiveParser(
        FStream& stream, FAttributes& target, const char* rootName, const std::vector<const char*>& allowedClasses);
    // The root-objects form into the two root lists; a filter names the one object root to read.
    FXmlArchiveParser(FStream& stream, AttributeList& objectRoots, AttributeList& attributeRoots, const char* rootName,
        const char* rootFilter, const std::vector<const char*>& allowedClasses);
    ~FXmlArchiveParser() override;

    // The whole document; true when the tokenizer succeeded and the root element's end tag was read.
    [[nodiscard]] bool read();

    // What an element's content fills.
    enum class ContextKind { Document, Set, Bytes, IntList, FloatList, StringList, SubList, ObjectList, LongText };
    struct Context {
        ContextKind kind;
        CmObject* value = nullptr; // the set, list or memory stream; borrowed
        // The object whose record the content lies in (its node in the placeholder graph).
        std::int32_t owner = Attributes::detail::PlaceholderGraph::kNone;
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
    [[nodiscard]] bool readMember(const Context& context, CmArray& attributes, bool isEmpty);
    [[nodiscard]] bool readList(const Context& context, CmArray& attributes, bool isEmpty);
    [[nodiscard]] bool readItem(Context& context, CmArray& attributes, bool isEmpty);
    [[nodiscard]] bool readBytes(FAttributes* target, CmArray& attributes, bool isEmpty);
    [[nodiscard]] bool readObject(const Context& context, CmArray& attributes, bool isEmpty);
    [[nodiscard]] bool readRoot(CmArray& attributes, bool isEmpty);
    [[nodiscard]] bool readOther(const Context& context, const char* name);
    // A reference to be tied once the document was read.
    [[nodiscard]] IPtr<FXmlReference> referTo(std::uint64_t id, std::int32_t owner);
    void resolveReferences();

    FAttributes* m_target = nullptr;
    AttributeList* m_objectRoots = nullptr;
    AttributeList* m_attributeRoots = nullptr;
    const char* m_rootName;
    const char* m_rootFilter = nullptr;
    const std::vector<const char*>& m_allowed;
    bool m_rootSeen = false;
    std::uint64_t m_wantedId = 0;
    // The instances by ID (the first complete one of an ID), and the references to tie.
    struct Instance {
        IPtr<FXmlInstance> instance;
        std::int32_t node;
    };
    struct Reference {
        IPtr<FXmlReference> reference;
        std::int32_t owner;
    };
    std::unordered_map<std::uint64_t, Instance> m_instances;
    std::vector<Reference> m_references;
    Attributes::detail::PlaceholderGraph m_graph;
};
