/*
 * Writes small documents into memory streams and compares the bytes, including tabs and line ends.
 * The writer keeps a stack of open elements: startElement adds to it unless its last argument asks
 * for an empty element, endElement removes from it, and its depth sets the indentation. Those two,
 * writeText and setStream return 0 for success and 1 for failure, while writeLine and writeComment
 * return true for success. A refused call must leave both the stream and the stack as they were.
 */
#include "attributes/xml/FXmlWriter.h"

#include "attributes/xml/FXmlParser.h"
#include "core/base/ClassFactory.h"
#include "tests/files/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using TestSupport::LimitedStream;

namespace {

// Two parallel lists in the form startElement takes: names[i] belongs to values[i], so both need
// the same length. The pointers are not owned, and the texts must outlive the call.
struct Attributes {
    std::vector<const char*> names;
    std::vector<const char*> values;
    [[nodiscard]] std::int32_t count() const { return static_cast<std::int32_t>(names.size()); }
};

std::string written(const FMemoryStream& stream)
{
    return TestSupport::contentOf(stream);
}

TEST(FXmlWriter, EmptyValuesAreLeftOutWithOption1)
{
    const Attributes attributes { { "x", "y" }, { "1", "" } };
    // The same attributes are written with and without the option. Only y, whose value is empty,
    // may disappear.
    for (const auto& [options, line] : std::vector<std::pair<std::int32_t, std::string>> {
             { FXmlWriter::kOmitEmptyValues, "<a x=\"1\">\r\n" }, { 0, "<a x=\"1\" y=\"\">\r\n" } }) {
        auto stream = makeObject<FMemoryStream>();
        auto writer = makeObject<FXmlWriter>(stream.get(), options);
        EXPECT_EQ(
            writer->startElement("a", attributes.count(), attributes.names.data(), attributes.values.data(), 0), 0);
        EXPECT_EQ(written(*stream), line);
    }
}

TEST(FXmlWriter, IndentsByDepthWithTabsAndEndsLinesWithCrLf)
{
    auto stream = makeObject<FMemoryStream>();
    auto writer = makeObject<FXmlWriter>(stream.get(), 0);
    EXPECT_EQ(writer->startElement("a", 0, nullptr, nullptr, 0), 0);
    EXPECT_EQ(writer->startElement("b", 0, nullptr, nullptr, 0), 0);
    EXPECT_EQ(writer->startElement("c", 0, nullptr, nullptr, 0), 0);
    // An empty element doesn't raise the depth, so the text after it is indented by the same three
    // tabs.
    EXPECT_EQ(writer->startElement("d", 0, nullptr, nullptr, 1), 0);
    // Each line of the text gets its own indentation, and its plain line feeds become CR LF.
    EXPECT_EQ(writer->writeText("a\nb\n", 1), 0);
    EXPECT_TRUE(writer->writeComment("  note \r\n"));
    // Blanks around a comment are cut off. One that consists only of blanks counts as success but
    // leaves no trace in the output.
    EXPECT_TRUE(writer->writeComment(" \t "));
    EXPECT_EQ(writer->endElement("c"), 0);
    EXPECT_EQ(writer->endElement("b"), 0);
    EXPECT_EQ(writer->endElement("a"), 0);
    EXPECT_EQ(written(*stream),
        "<a>\r\n"
        "\t<b>\r\n"
        "\t\t<c>\r\n"
        "\t\t\t<d/>\r\n"
        "\t\t\ta\r\n"
        "\t\t\tb\r\n"
        "\t\t\t<!-- note -->\r\n"
        "\t\t</c>\r\n"
        "\t</b>\r\n"
        "</a>\r\n");
}

TEST(FXmlWriter, MismatchedEndTagWritesNothingAndKeepsTheElementOpen)
{
    auto stream = makeObject<FMemoryStream>();
    auto writer = makeObject<FXmlWriter>(stream.get(), 0);
    // With no element open there is nothing to close, so the first end tag fails too.
    EXPECT_EQ(writer->endElement("a"), 1);
    ASSERT_EQ(writer->startElement("a", 0, nullptr, nullptr, 0), 0);
    const std::string before = written(*stream);
    EXPECT_EQ(writer->endElement("b"), 1);
    // The name must match in full. The writer is stricter here than the parser, which takes </ab>
    // as the end of a.
    EXPECT_EQ(writer->endElement("ab"), 1);
    EXPECT_EQ(written(*stream), before);
    EXPECT_EQ(writer->getDepth(), 1);
    EXPECT_EQ(writer->endElement("a"), 0);
    EXPECT_EQ(writer->getDepth(), 0);
}

TEST(FXmlWriter, WriteTextAndLines)
{
    auto stream = makeObject<FMemoryStream>();
    auto writer = makeObject<FXmlWriter>(stream.get(), 0);
    // With 0 as its second argument the text is refused and nothing is written. The later call
    // with 1 succeeds, though no element is open, and indents by depth zero.
    EXPECT_EQ(writer->writeText("never", 0), 1);
    // An empty line is skipped altogether, its three tabs and line end included.
    EXPECT_TRUE(writer->writeLine("", 3));
    EXPECT_EQ(written(*stream), "");
    // The number of tabs comes from the argument and not from the depth, and the < is written as
    // it is.
    EXPECT_TRUE(writer->writeLine("x<y", 2));
    // The empty line in the middle is dropped, so two lines come out of three.
    EXPECT_EQ(writer->writeText("one\n\ntwo", 1), 0);
    EXPECT_EQ(written(*stream), "\t\tx<y\r\none\r\ntwo\r\n");
}

TEST(FXmlWriter, AttributeValuesEscapedWithOption2)
{
    // Bytes with a writable entity name are written by that name, 0xFF as &nbsp; among them. 0x8E
    // has no such name and becomes a number in lower-case hex. The apostrophe stays, as values are
    // put in double quotes.
    const Attributes attributes { { "v" }, { "a\"&<>$^`\n\r\xFF\x8E'z" } };
    auto stream = makeObject<FMemoryStream>();
    auto writer = makeObject<FXmlWriter>(stream.get(), FXmlWriter::kEscapeValues);
    EXPECT_EQ(writer->startElement("e", 1, attributes.names.data(), attributes.values.data(), 1), 0);
    EXPECT_EQ(written(*stream), "<e v=\"a&quot;&amp;&lt;&gt;&dollar;&circ;&grave;&nl;&cr;&nbsp;&#x8e;'z\"/>\r\n");
}

// What the tokenizer could not read back is not written at all.
TEST(FXmlWriter, RefusesTagsTheReaderCannotRead)
{
    struct RefusedCase {
        const char* element;
        const char* name;
        std::string value;
        std::int32_t options;
    };
    const std::string longValue(FXmlParser::kValueLimitBytes, 'v');
    // The table keeps a pointer into this string, so it has to live as long as the cases do.
    const std::string longName(FXmlParser::kNameLimitBytes, 'n');
    // A name or value of exactly the limit is already too long. The last case shows that the
    // value's length counts after escaping: an & grows to 5 bytes, so a limit of 2048 would give
    // 410 of them and 2050 bytes. The quotes inside a value are refused only because escaping is
    // off in that case.
    const std::vector<RefusedCase> cases = {
        { "", "n", "v", 0 },
        { "a b", "n", "v", 0 },
        { "a/b", "n", "v", 0 },
        { "a>", "n", "v", 0 },
        { "!a", "n", "v", 0 },
        { "a", "", "v", 0 },
        { "a", "n m", "v", 0 },
        { "a", "n=m", "v", 0 },
        { "a", longName.c_str(), "v", 0 },
        { "a", "n", "say \"hi\"", 0 },
        { "a", "n", longValue, 0 },
        { "a", "n", std::string(FXmlParser::kValueLimitBytes / 5 + 1, '&'), FXmlWriter::kEscapeValues },
    };
    for (const RefusedCase& refused : cases) {
        auto stream = makeObject<FMemoryStream>();
        auto writer = makeObject<FXmlWriter>(stream.get(), refused.options);
        const char* names[] = { refused.name };
        const char* values[] = { refused.value.c_str() };
        EXPECT_EQ(writer->startElement(refused.element, 1, names, values, 0), 1) << refused.element << refused.name;
        EXPECT_EQ(written(*stream), "");
        // A refused start tag opens nothing, so the caller must not write an end tag for it.
        EXPECT_EQ(writer->getDepth(), 0);
    }
}

TEST(FXmlWriter, DepthIsLimitedLikeTheReaders)
{
    auto stream = makeObject<FMemoryStream>();
    auto writer = makeObject<FXmlWriter>(stream.get(), 0);
    for (std::int32_t depth = 0; depth < FXmlParser::kMaxDepth; ++depth)
        ASSERT_EQ(writer->startElement("e", 0, nullptr, nullptr, 0), 0);
    EXPECT_EQ(writer->startElement("e", 0, nullptr, nullptr, 0), 1);
    // The full stack stops only elements that stay open. An empty one can still be written.
    EXPECT_EQ(writer->startElement("leaf", 0, nullptr, nullptr, 1), 0);
}

TEST(FXmlWriter, WriteFailuresAreReported)
{
    LimitedStream stream;
    // The first tag takes 5 bytes with its line end. The second needs 6 more with its tab, 11 in
    // all, and so can't fit.
    stream.limitSizeTo(6);
    auto writer = makeObject<FXmlWriter>(&stream, 0);
    EXPECT_EQ(writer->startElement("a", 0, nullptr, nullptr, 0), 0);
    EXPECT_EQ(writer->startElement("b", 0, nullptr, nullptr, 0), 1);

    auto withoutStream = makeObject<FXmlWriter>(nullptr, 0);
    EXPECT_EQ(withoutStream->startElement("a", 0, nullptr, nullptr, 1), 1);
    EXPECT_FALSE(withoutStream->writeLine("x", 0));
}

TEST(FXmlWriter, SetStreamTakesOnlyStreams)
{
    auto stream = makeObject<FMemoryStream>();
    auto writer = makeObject<FXmlWriter>(nullptr, 0);
    auto notAStream = makeObject<CmObject>();
    // An object that is no stream gives no error here. The writer is simply left without a stream,
    // which shows when the next tag fails.
    EXPECT_EQ(writer->setStream(static_cast<FObject*>(notAStream.get())), 0);
    EXPECT_EQ(writer->startElement("a", 0, nullptr, nullptr, 1), 1);
    EXPECT_EQ(writer->setStream(static_cast<FObject*>(stream.get())), 0);
    EXPECT_EQ(writer->startElement("a", 0, nullptr, nullptr, 1), 0);
    EXPECT_EQ(written(*stream), "<a/>\r\n");
}

// The copy has its own stack with the elements open at that moment, but writes to the same stream.
// It can therefore close a while the original still counts it as open.
TEST(FXmlWriter, CloneWritesOnWithTheSameOpenElements)
{
    auto stream = makeObject<FMemoryStream>();
    auto writer = makeObject<FXmlWriter>(stream.get(), FXmlWriter::kOmitEmptyValues);
    ASSERT_EQ(writer->startElement("a", 0, nullptr, nullptr, 0), 0);
    IPtr<CmObject> copy = writer->clone();
    auto* clone = castObject<FXmlWriter>(static_cast<FObject*>(copy.get()));
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->getOptions(), FXmlWriter::kOmitEmptyValues);
    EXPECT_EQ(clone->startElement("b", 0, nullptr, nullptr, 1), 0);
    EXPECT_EQ(clone->endElement("a"), 0);
    EXPECT_EQ(writer->getDepth(), 1);
    EXPECT_EQ(written(*stream), "<a>\r\n\t<b/>\r\n</a>\r\n");
}

TEST(FXmlWriter, CreatedByClassIdEscapingValues)
{
    ClassFactory* factory = ClassFactory::instance(true);
    ASSERT_NE(factory, nullptr);
    // The class can be created by its interface id only, not by its name.
    EXPECT_FALSE(factory->createByName("FXmlWriter"));
    auto writer = queryAs<IXmlWriter>(factory->createByClassId(IXmlWriter::iid).get());
    ASSERT_TRUE(writer);
    auto stream = makeObject<FMemoryStream>();
    EXPECT_EQ(writer->setStream(static_cast<FObject*>(stream.get())), 0);
    const char* names[] = { "v" };
    const char* values[] = { "$" };
    // No options were set, yet the $ is escaped, so a writer made by the factory has escaping
    // switched on.
    EXPECT_EQ(writer->startElement("a", 1, names, values, 1), 0);
    EXPECT_EQ(written(*stream), "<a v=\"&dollar;\"/>\r\n");
}

} // namespace
