/*
 * Runs short sequences of XmlStreamWriter calls into a memory stream and compares the resulting
 * bytes with literal text. Each test passes its calls as a function to written, which owns the
 * stream and the writer and returns the output as a string. The expected texts fix line ends,
 * indentation, escaping and number formats, so a change to one of these shows up as a difference
 * in bytes.
 */
#include "attributes/xml/XmlStreamWriter.h"

#include "files/streams/FMemoryStream.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

std::string written(const std::function<void(XmlStreamWriter&)>& write)
{
    auto stream = makeObject<FMemoryStream>();
    {
        // The writer is destroyed before the stream is read, so the result holds everything it put
        // out during its life.
        XmlStreamWriter writer(stream.get());
        write(writer);
    }
    const auto* data = reinterpret_cast<const char*>(stream->getData());
    // A stream without data gives an empty string, because a string must not be built from a null
    // pointer.
    return data ? std::string(data, std::size_t(stream->getSize())) : std::string();
}

TEST(XmlStreamWriter, WritesTheDocumentByteForByte)
{
    const std::string bytes = written([](XmlStreamWriter& writer) {
        // With true the header starts with the UTF-8 byte order mark and names the encoding; a
        // later test passes false and gets neither.
        writer.writeHeader(true);
        writer.writeElement("a", false);
        writer.beginStartTag("b");
        writer.addAttribute("n", 5);
        writer.endStartTag(true);
        writer.writeEndTag("a", false);
    });
    EXPECT_EQ(bytes,
        "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
        "<a>\r\n"
        "\t<b n=\"5\"/>\r\n"
        "</a>\r\n");
}

TEST(XmlStreamWriter, AttributeValuesByKind)
{
    struct Case {
        std::function<void(XmlStreamWriter&)> add;
        const char* line;
    };
    // The smallest 64-bit integer is written as a subtraction because its positive digits do not
    // fit a signed literal. The double 0.5 is exact and stays short, while 0.1 has no exact binary
    // form and shows the digits of its nearest double.
    const Case cases[] = {
        { [](XmlStreamWriter& w) { w.addAttribute("v", "a<b&\"c\""); }, "<e v=\"a&lt;b&amp;&quot;c&quot;\"/>\r\n" },
        { [](XmlStreamWriter& w) { w.addAttribute("v", u"\u00E9<"); }, "<e v=\"\xC3\xA9&lt;\"/>\r\n" },
        { [](XmlStreamWriter& w) { w.addAttribute("v", std::int64_t { -9223372036854775807LL - 1 }); },
            "<e v=\"-9223372036854775808\"/>\r\n" },
        { [](XmlStreamWriter& w) { w.addAttribute("v", std::uint64_t { 18446744073709551615ULL }); },
            "<e v=\"18446744073709551615\"/>\r\n" },
        { [](XmlStreamWriter& w) { w.addAttribute("v", 0.5); }, "<e v=\"0.5\"/>\r\n" },
        { [](XmlStreamWriter& w) { w.addAttribute("v", 0.1); },
            "<e v=\"0.1000000000000000055511151231257827021181583404541\"/>\r\n" },
    };
    for (const Case& test : cases) {
        const std::string bytes = written([&test](XmlStreamWriter& writer) {
            writer.beginStartTag("e");
            test.add(writer);
            writer.endStartTag(true);
        });
        EXPECT_EQ(bytes, test.line);
    }
}

TEST(XmlStreamWriter, SingleLineModeKeepsTextOnTheStartTagsLine)
{
    const std::string bytes = written([](XmlStreamWriter& writer) {
        writer.writeElement("list", false);
        // The list tag is written before the switch and so still ends its line; item's text,
        // number and end tag then share one line.
        writer.setSingleLine(true);
        writer.writeElement("item", false);
        writer.writeText(u"a & b");
        writer.writeNumber(std::int64_t { 42 });
        writer.writeEndTag("item", true);
        writer.writeEndTag("list", false);
    });
    EXPECT_EQ(bytes, "<list>\r\n\t<item>a &amp; b42</item>\r\n</list>\r\n");
}

TEST(XmlStreamWriter, IndentsWithSpacesWhenAsked)
{
    const std::string bytes = written([](XmlStreamWriter& writer) {
        writer.setIndentWithSpaces(true);
        writer.writeHeader(false);
        writer.writeElement("a", false);
        writer.writeElement("b", false);
        // The comment gets no indentation and its ampersand stays as it is, while the elements
        // around it are indented by three spaces a level.
        writer.writeComment("as is & unescaped");
        writer.writeElement("c", true);
        writer.writeEndTag("b", false);
        writer.writeEndTag("a", false);
    });
    EXPECT_EQ(bytes,
        "<?xml version=\"1.0\"?>\r\n<a>\r\n   <b>\r\n<!-- as is & unescaped -->\r\n      <c/>\r\n   </b>\r\n</a>\r\n");
}

TEST(XmlStreamWriter, TextsAndCommentsInEitherWidth)
{
    const std::string bytes = written([](XmlStreamWriter& writer) {
        // The byte 8E passes through unchanged, whereas the 16-bit text below comes out as UTF-8.
        writer.writeText("8-bit <\x8E>");
        writer.writeComment(u"\u00FC");
        writer.beginStartTag("t");
        writer.appendText(u"x<y", true);
        writer.appendText(u"x<y", false);
        // The start of the tag and both appended texts form one line, which gets two tabs in front
        // and a line end here.
        writer.flushLine(2);
        writer.writeNumber(2.5);
        writer.writeLineEnd();
    });
    EXPECT_EQ(bytes, "8-bit &lt;\x8E&gt;<!-- \xC3\xBC -->\r\n\t\t<tx&lt;yx<y\r\n2.5\r\n");
}

} // namespace
