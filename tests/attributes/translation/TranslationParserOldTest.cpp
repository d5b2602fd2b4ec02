/*
 * Runs the parser of the 8-bit format over texts held in memory and compares what reaches a
 * recording receiver, or the message, line and excerpt left by a failure. All tests go through
 * parseText, which builds a fresh receiver and parser and copies the results out before the parser
 * is destroyed. The inputs cover escapes, white space, the two text encodings, misplaced tags,
 * overlong pieces, a receiver that stops the parse and very deep nesting.
 */
#include "attributes/translation/TranslationParserOld.h"

#include "tests/attributes/translation/RecordingReceiver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using TestSupport::RecordingReceiver;

namespace {

// Outcome of one parse. An empty error doesn't mean success, because some failures leave no
// message; ok decides.
struct Parsed {
    bool ok = false;
    std::string error;
    std::int32_t line = 0;
    std::string formatted;
    RecordingReceiver receiver;
};

Parsed parseText(const std::string& data, bool registerLanguages = true, const std::string& stopAtKey = {})
{
    Parsed parsed;
    // Set before the parse, since the receiver is asked during it whether to go on.
    parsed.receiver.stopAtKey = stopAtKey;
    // The parser works on the receiver inside the struct that is returned, so the recorded calls
    // are part of the result without a further copy step. The data belongs to the caller and
    // outlives the parser.
    TranslationParserOld parser(parsed.receiver, reinterpret_cast<const std::uint8_t*>(data.data()),
        static_cast<std::int32_t>(data.size()), registerLanguages);
    parsed.ok = parser.parse();
    // Copied into a std::string, so the message stays valid once the parser is gone.
    parsed.error = parser.getErrorText();
    parsed.line = parser.getLine();
    String formatted = parser.getFormattedError();
    parsed.formatted.assign(formatted.text8(), std::size_t(formatted.length()));
    return parsed;
}

// Holds the odd but accepted spellings: spaces around an equals sign and before the end of a
// closing tag, a nested Translation, an empty fr element. The literal is split after \xE7 because
// the "a" that follows is a hex digit and would be read as part of the escape.
const std::string kFile = "<?translation tool 2?>\r\n"
                          "<Translation>\r\n"
                          "  <!-- languages -->\r\n"
                          "  <LanguageTable>\r\n"
                          "    <language key=\"de\">Deutsch</language>\r\n"
                          "    <language key = \"fr\"> Fran\xE7"
                          "ais</language>\r\n"
                          "  </LanguageTable>\r\n"
                          "  <Translation><StringTable>\r\n"
                          "    <String Key=\"Say \\\"Hi\\\"\\n\">\r\n"
                          "      <de>  Sag \\\"Hallo\\\"\\n\\x  </de>\r\n"
                          "      <fr/>\r\n"
                          "    </String>\r\n"
                          "    <String Key=\"a\\<b\\\\\"><de>a\\<b\\\\\\t</de ></String>\r\n"
                          "  </StringTable></Translation>\r\n"
                          "</Translation>\r\n";

TEST(TranslationParserOld, ReadsLanguagesAndTranslationsWithTheirEscapesAndWhiteSpace)
{
    const Parsed parsed = parseText(kFile);
    ASSERT_TRUE(parsed.ok) << parsed.formatted;
    // The space before "Français" survives, so names are not trimmed.
    EXPECT_EQ(parsed.receiver.languages,
        (std::vector<std::string> { "de=Deutsch",
            "fr= Fran\xC3\xA7"
            "ais" }));
    EXPECT_EQ(parsed.receiver.translations,
        (std::vector<std::string> { "de|Say \"Hi\"\n|  Sag \"Hallo\"\n\\x  ", "de|a<b\\|a<b\\\t" }));
}

TEST(TranslationParserOld, ReportsNoLanguageUnlessAsked)
{
    const Parsed parsed = parseText(kFile, false);
    ASSERT_TRUE(parsed.ok);
    EXPECT_TRUE(parsed.receiver.languages.empty());
    // Leaving languages out must not disturb the rest: the language table is still read past, and
    // both translations arrive.
    EXPECT_EQ(parsed.receiver.translations.size(), 2U);
}

TEST(TranslationParserOld, TextsAreWindowsLatin1ReadAsMacRoman)
{
    // é, the euro sign (no Mac Roman byte: a space), "¹" (a "1"), the trademark sign.
    const Parsed parsed = parseText("<StringTable><String Key=\"k\"><de>\xE9\x80\xB9\x99</de></String></StringTable>");
    ASSERT_TRUE(parsed.ok) << parsed.formatted;
    EXPECT_EQ(parsed.receiver.translations, std::vector<std::string> { "de|k|\xC3\xA9 1\xE2\x84\xA2" });
}

TEST(TranslationParserOld, JapaneseTextsAreShiftJisTakenAsTheyAre)
{
    // 0x83 0x5C is a katakana letter whose second byte is a backslash; "\n" stays two characters.
    const Parsed parsed
        = parseText("<LanguageTable><language key=\"jp\">\x93\xFA\x96\x7B\x8C\xEA</language></LanguageTable>"
                    "<StringTable><String Key=\"k\"><JP>\x83\x5C\\n</JP></String></StringTable>");
    ASSERT_TRUE(parsed.ok) << parsed.formatted;
    // The code is "jp" in the attribute and "JP" as a tag, and both select Shift-JIS, so case
    // doesn't matter for that choice. The receiver still gets the spelling used in the file.
    EXPECT_EQ(parsed.receiver.languages, std::vector<std::string> { "jp=\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E" });
    // Undoing escapes byte by byte would take the 0x5C inside the letter for the start of one and
    // break the character, which must come out whole as E3 82 BD.
    EXPECT_EQ(parsed.receiver.translations, std::vector<std::string> { "JP|k|\xE3\x82\xBD\\n" });
}

TEST(TranslationParserOld, EachErrorHasItsMessage)
{
    struct Case {
        std::string data;
        const char* message;
    };
    // Sized by the parser's own constant, so this case still overflows if the buffer grows. The
    // other long inputs use a fixed 40000 and rely on the limits staying below that.
    const std::string longName(TranslationParserOld::kWorkBufferBytes, 'n');
    // Tag "a" is unknown, yet its cases report attribute errors: attributes are read before the
    // tag is judged. The pairs b to j make nine, which is past the limit. The String tag compares
    // its attribute name with case, so "key" is refused there although the message spells it that
    // way, while the language tag takes "key".
    const Case cases[] = {
        { "<!DOCTYPE x>", "Non supported '<!' tag" },
        { "<!-- open", "Non closed comment" },
        { "<!--" + std::string(40000, ' ') + "-->", "Too long comment" },
        { "<? open", "Non closed processing instruction ( '<? ... ?>')" },
        { "<?" + std::string(40000, ' ') + "?>", "Too long processing instruction" },
        { "</Translation>", "Non expected end tag" },
        { "<Translation></LanguageTable>", "Non expected end tag" },
        { "<Translation></Translation x>", "syntax error at end tag" },
        { "<a b=\"1\" c=\"2\" d=\"3\" e=\"4\" f=\"5\" g=\"6\" h=\"7\" i=\"8\" j=\"9\">",
            "Too many attribute/value pairs" },
        { "<a b \"1\">", "Attribute field not valid" },
        { "<a b=1>", "Attribute value invalid (or too long)" },
        { "<a b=\"" + std::string(40000, 'v') + "\">", "Attribute value invalid (or too long)" },
        { "<-a>", "Name is not legal" },
        { "<" + longName + ">", "Name too long" },
        { "<LanguageTable><language key=\"de\" x=\"1\"></language></LanguageTable>",
            "The language tag requires a single key/value pair!" },
        { "<LanguageTable><language>x</language></LanguageTable>",
            "The language tag requires a single key/value pair!" },
        { "<LanguageTable><language code=\"de\">x</language></LanguageTable>",
            "This tag doesnt support this attribute name!" },
        { "<LanguageTable><String/></LanguageTable>", "This tag is not supported in that context!" },
        { "<LanguageTable>Deutsch</LanguageTable>", "The language code is not set! Can't read a language name yet!" },
        { "<StringTable><String key=\"k\"/></StringTable>", "The string tag doesn't support this attribute name!" },
        { "<StringTable><String/></StringTable>", "The string tag requires a single 'key' attribute with value!" },
        { "<StringTable><de>x</de></StringTable>", "You must set the string key first!" },
        { "<StringTable><String Key=\"k\"><String Key=\"j\"/></String></StringTable>",
            "The string key is already set!" },
        { "<StringTable><String Key=\"k\"><de a=\"1\">x</de></String></StringTable>",
            "Attribute/value pairs are not supported in that context!" },
        { "<StringTable><String Key=\"k\"><de><fr>x</fr></de></String></StringTable>",
            "You haven't finished the previous translation!" },
        { "<StringTable><String Key=\"k\">loose</String></StringTable>", "The language is not set!" },
        { "<StringTable>loose</StringTable>", "The key is not set!" },
        { "<Other/>", "This tag is not supported in that context!" },
        { "<Translation version=\"2\"/>", "This tag doesn't support attributes (or unknown tag)!" },
        { "loose text", "The context is not valid for raw text yet!" },
    };
    for (const Case& test : cases) {
        const Parsed parsed = parseText(test.data);
        // Cut to 80 characters because some inputs are 40000 bytes long.
        EXPECT_FALSE(parsed.ok) << test.data.substr(0, 80);
        EXPECT_EQ(parsed.error, test.message) << test.data.substr(0, 80);
    }
}

TEST(TranslationParserOld, SomeFailuresCarryNoMessage)
{
    const std::string cases[] = {
        "<Translation><StringTable><String Key=\"k\"><de>x</de></String>", // ends inside open elements
        "<Translation/>",
        "<StringTable><String Key=\"k\"><de>" + std::string(40000, 't') + "</de></String></StringTable>",
    };
    for (const std::string& data : cases) {
        const Parsed parsed = parseText(data);
        EXPECT_FALSE(parsed.ok) << data.substr(0, 80);
        EXPECT_EQ(parsed.error, "");
        // The formatted error is the message, two line breaks and then the excerpt. With an empty
        // message the breaks come first.
        EXPECT_TRUE(parsed.formatted.starts_with("\n\n")) << parsed.formatted.substr(0, 80);
    }
    // At the top level a text too long for the work buffer just ends the data.
    EXPECT_TRUE(parseText(std::string(40000, 't')).ok);
}

TEST(TranslationParserOld, ReceiverCanStopTheParse)
{
    const Parsed parsed
        = parseText("<StringTable><String Key=\"a\"><de>1</de></String><String Key=\"b\"><de>2</de></String>"
                    "<String Key=\"c\"><de>3</de></String></StringTable>",
            true, "b");
    EXPECT_FALSE(parsed.ok);
    EXPECT_EQ(parsed.error, "");
    // The receiver records a translation before it refuses to go on, so "b" is still in the list
    // and "c" never arrives.
    EXPECT_EQ(parsed.receiver.translations, (std::vector<std::string> { "de|a|1", "de|b|2" }));
}

TEST(TranslationParserOld, CountsLineBreaksOfEveryKindOnce)
{
    // The five characters after the first tag make three breaks, because CR LF and LF CR each
    // count as one; the LF after StringTable is the fourth. Counting starts at 0, so the number
    // tells the breaks passed and not a line counted from 1.
    const Parsed parsed = parseText("<Translation>\r\n\n\r\r<StringTable>\n<Bad/>");
    EXPECT_FALSE(parsed.ok);
    EXPECT_EQ(parsed.line, 4); // CR LF, LF CR, CR, LF
}

TEST(TranslationParserOld, FormattedErrorShowsTheLinesBeforeAndTheSourceAfter)
{
    const std::string data = "<Translation>\n<StringTable>\n<String Key=\"k\">\n<de a=\"1\">x</de>\n</String>";
    const Parsed parsed = parseText(data);
    ASSERT_FALSE(parsed.ok);
    // The excerpt starts two lines above the failing one, which leaves out the opening Translation
    // line. The marker stands behind the de tag because the parser had read it whole when it
    // refused its attribute.
    EXPECT_EQ(parsed.formatted,
        "Attribute/value pairs are not supported in that context!\n\n"
        "<StringTable>\n<String Key=\"k\">\n<de a=\"1\">  <====== HERE ======  x</de>\n</String>");
}

TEST(TranslationParserOld, DeepNestingFailsInsteadOfOverflowingTheStack)
{
    std::string data;
    // No tag is closed, but the depth has to fail first: input that merely ends inside open
    // elements fails without a message, and the last check wants one.
    for (int level = 0; level < 100000; ++level)
        data += "<Translation>";
    const Parsed parsed = parseText(data);
    EXPECT_FALSE(parsed.ok);
    EXPECT_FALSE(parsed.error.empty());
}

} // namespace
