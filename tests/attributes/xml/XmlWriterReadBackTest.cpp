// Whatever the writer writes, the tokenizer reads back: seeded random documents of nested elements
// whose attribute values hold every byte but zero.

#include "attributes/xml/FXmlParser.h"
#include "attributes/xml/FXmlWriter.h"

#include "tests/attributes/xml/RecordingXmlParser.h"
#include "tests/files/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// One element of the tree. attributeNames and values run in parallel: the same index in both makes
// one attribute.
struct Element {
    std::string name;
    std::vector<std::string> attributeNames;
    std::vector<std::string> values;
    std::vector<Element> children;
};

// Builds element trees from a seeded generator. The standard fixes the generator's sequence, so a
// seed reported by a failing test builds the same document again.
class DocumentMaker {
public:
    explicit DocumentMaker(std::uint32_t seed)
        : m_random(seed)
    { }

    // The depth falls by one per level and elements at depth 0 get no children, which ends the
    // recursion. Starting from 5 with at most three children each, a tree has at most 1 + 3 + 9 +
    // 27 + 81 + 243 = 364 elements.
    Element make(int depth)
    {
        Element element;
        element.name = name(1 + pick(20));
        const int attributeCount = pick(6);
        for (int i = 0; i < attributeCount; ++i) {
            // The length runs from 1 to kNameLimitBytes - 1, so a name is never empty and stays
            // below the parser's limit.
            element.attributeNames.push_back(name(1 + pick(FXmlParser::kNameLimitBytes - 1)));
            element.values.push_back(value(pick(250)));
        }
        const int childCount = depth > 0 ? pick(4) : 0;
        for (int i = 0; i < childCount; ++i)
            element.children.push_back(make(depth - 1));
        return element;
    }

private:
    // Gives 0 to below - 1. The argument must be positive, since it is used as a divisor.
    int pick(int below) { return static_cast<int>(m_random() % std::uint32_t(below)); }

    // Name bytes: anything the tokenizer does not take as the end of a name.
    std::string name(int length)
    {
        // The last two characters are single bytes picked independently, so a name need not be
        // valid UTF-8. Digits, hyphen and dot are left to the later positions.
        static const std::string first = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_:\xC3\xE9";
        static const std::string rest = first + "0123456789-.";
        std::string text(1, first[std::size_t(pick(int(first.size())))]);
        while (int(text.size()) < length)
            text += rest[std::size_t(pick(int(rest.size())))];
        return text;
    }

    // Bytes run from 1 to 255. Zero is left out because the writer receives the values as C
    // strings, which it would cut short.
    std::string value(int length)
    {
        std::string text;
        for (int i = 0; i < length; ++i)
            text += static_cast<char>(1 + pick(255));
        return text;
    }

    std::mt19937 m_random;
};

void write(FXmlWriter& writer, const Element& element)
{
    // The arrays hold pointers into the element's own strings, which stay alive and unchanged
    // during the call.
    std::vector<const char*> names;
    std::vector<const char*> values;
    for (std::size_t i = 0; i < element.values.size(); ++i) {
        names.push_back(element.attributeNames[i].c_str());
        values.push_back(element.values[i].c_str());
    }
    // An element without children is closed by its start tag, so endElement is called just for
    // those that have some.
    const bool isEmpty = element.children.empty();
    ASSERT_EQ(writer.startElement(
                  element.name.c_str(), std::int32_t(names.size()), names.data(), values.data(), isEmpty ? 1 : 0),
        0);
    for (const Element& child : element.children)
        write(writer, child);
    if (!isEmpty) {
        ASSERT_EQ(writer.endElement(element.name.c_str()), 0);
    }
}

// Walks the tree in the same order as write and lists the events the parser should record. A
// childless element gives a single event ending in /> and no end event.
void expectEvents(const Element& element, std::vector<std::string>& events)
{
    std::string start = "<" + element.name;
    for (std::size_t i = 0; i < element.values.size(); ++i)
        start += " " + element.attributeNames[i] + "="
            + TestSupport::visible(element.values[i].data(), element.values[i].size());
    events.push_back(start + (element.children.empty() ? "/>" : ">"));
    for (const Element& child : element.children)
        expectEvents(child, events);
    if (!element.children.empty())
        events.push_back("</" + element.name + ">");
}

TEST(XmlWriterReadBack, RandomDocumentsReadBackAsWritten)
{
    for (std::uint32_t seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(seed);
        DocumentMaker maker(seed);
        const Element root = maker.make(5);
        auto stream = makeObject<FMemoryStream>();
        auto writer = makeObject<FXmlWriter>(stream.get(), FXmlWriter::kEscapeValues);
        write(*writer, root);

        // Writing leaves the stream at its end, so it is rewound before the parser reads it.
        stream->rewind();
        TestSupport::RecordingXmlParser parser(stream.get());
        ASSERT_TRUE(parser.parse(nullptr)) << std::string(parser.getErrorText().text8());
        std::vector<std::string> expected;
        expectEvents(root, expected);
        EXPECT_EQ(parser.events, expected);
    }
}

// Text lines come back as one run: the first line's indentation is a separator, the later lines
// keep theirs, and the run ends with the line end and indentation before the end tag.
TEST(XmlWriterReadBack, TextLinesBeforeTheEndTag)
{
    auto stream = makeObject<FMemoryStream>();
    auto writer = makeObject<FXmlWriter>(stream.get(), FXmlWriter::kEscapeValues);
    ASSERT_EQ(writer->startElement("a", 0, nullptr, nullptr, 0), 0);
    ASSERT_EQ(writer->startElement("b", 0, nullptr, nullptr, 0), 0);
    EXPECT_EQ(writer->writeText("first line\n  second <i>line</i>", 1), 0);
    ASSERT_EQ(writer->endElement("b"), 0);
    ASSERT_EQ(writer->endElement("a"), 0);

    stream->rewind();
    TestSupport::RecordingXmlParser parser(stream.get());
    ASSERT_TRUE(parser.parse(nullptr));
    // The newline in the text has become a line end plus two tabs, followed by the line's own two
    // spaces. The single tab at the end is the indentation of the end tag of b.
    EXPECT_EQ(parser.events,
        (std::vector<std::string> { "<a>", "<b>", "'first line\\x0D\\x0A\\x09\\x09  second <i>line</i>\\x0D\\x0A\\x09'",
            "'|", "</b>", "</a>" }));
}

} // namespace
