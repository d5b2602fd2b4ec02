/*
 * Feeds XML documents from memory through a real FXmlParser2 into the handler and looks at what
 * the receiver recorded. Refusals travel the other way: when an element is misplaced or the
 * receiver wants to stop, the parser's own result turns false. parseXml sets up this chain anew
 * for each document.
 */
#include "attributes/translation/TranslationXmlHandlerNew.h"

#include "attributes/xml/FXmlParser2.h"
#include "files/streams/FMemoryStream.h"
#include "tests/attributes/translation/RecordingReceiver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using TestSupport::RecordingReceiver;

namespace {

struct Parsed {
    bool ok = false;
    RecordingReceiver receiver;
};

// The document is taken by value, which gives the stream bytes of its own that live until the
// parse is done.
Parsed parseXml(std::string document, bool registerLanguages = true, const std::string& stopAtKey = {})
{
    Parsed parsed;
    parsed.receiver.stopAtKey = stopAtKey;
    // Built from the inside out: the handler refers to the receiver in the returned struct, and
    // the parser gets a plain pointer to the handler, which the local reference keeps alive.
    auto handler = makeObject<TranslationXmlHandlerNew>(parsed.receiver, registerLanguages);
    auto parser = makeObject<FXmlParser2>(handler.get(), "UTF-8");
    FMemoryStream stream(document.data(), static_cast<std::int32_t>(document.size()));
    parsed.ok = parser->parse(&stream);
    return parsed;
}

TEST(TranslationXmlHandlerNew, ReadsTablesAtAnyDepth)
{
    const Parsed parsed = parseXml("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                                   "<Root><Inner a=\"1\">\n"
                                   "<LanguageTable><language key=\"de\">Deutsch</language>"
                                   "<language key=\"fr\">Fran&#xE7;ais</language><language key=\"es\"></language>"
                                   "</LanguageTable></Inner>\n"
                                   "<StringTable>\n"
                                   "<String Key=\"Save\"><de>Sichern</de><fr>Enregistrer</fr><es></es></String>\n"
                                   "<String Key=\"Line\\nbreak\"><de>Zeilen\\numbruch\\tund \\\\n</de></String>\n"
                                   "</StringTable></Root>");
    ASSERT_TRUE(parsed.ok);
    // The es language has an empty name and is not reported, just as the empty es text below adds
    // no translation.
    EXPECT_EQ(parsed.receiver.languages,
        (std::vector<std::string> { "de=Deutsch",
            "fr=Fran\xC3\xA7"
            "ais" }));
    // Escapes are undone in the key as well. The text ends in two backslashes and an n, which
    // become one backslash and a line break: \n is replaced where it stands, without first pairing
    // the backslashes.
    EXPECT_EQ(parsed.receiver.translations,
        (std::vector<std::string> {
            "de|Save|Sichern", "fr|Save|Enregistrer", "de|Line\nbreak|Zeilen\numbruch\tund \\\n" }));
}

TEST(TranslationXmlHandlerNew, StringWithoutKeyKeepsThePreviousKey)
{
    const Parsed parsed
        = parseXml("<StringTable><String Key=\"One\"><de>Eins</de></String><String><fr>Un</fr></String></StringTable>");
    ASSERT_TRUE(parsed.ok);
    // The key outlives its String element, so the fr text of the second String, which has no Key,
    // is filed under "One".
    EXPECT_EQ(parsed.receiver.translations, (std::vector<std::string> { "de|One|Eins", "fr|One|Un" }));
}

TEST(TranslationXmlHandlerNew, MisplacedElementsStopTheParse)
{
    // In order: a language in the string table, a String in the language table, a language without
    // its key, and an element nested inside a language.
    const char* const documents[] = {
        "<StringTable><language key=\"de\">Deutsch</language></StringTable>",
        "<LanguageTable><String Key=\"k\"><de>x</de></String></LanguageTable>",
        "<LanguageTable><language>Deutsch</language></LanguageTable>",
        "<LanguageTable><language key=\"de\"><b/>Deutsch</language></LanguageTable>",
    };
    for (const char* document : documents)
        EXPECT_FALSE(parseXml(document).ok) << document;
}

TEST(TranslationXmlHandlerNew, LanguagesOnlyWhenRegisteredAndTheReceiverCanStop)
{
    const Parsed unregistered = parseXml("<r><LanguageTable><language key=\"de\">Deutsch</language></LanguageTable>"
                                         "<StringTable><String Key=\"a\"><de>A</de></String>"
                                         "<String Key=\"b\"><de>B</de></String></StringTable></r>",
        false, "a");
    // The failure comes from the receiver stopping at "a" and not from the language table, which
    // is passed over in silence when languages aren't registered.
    EXPECT_FALSE(unregistered.ok);
    EXPECT_TRUE(unregistered.receiver.languages.empty());
    EXPECT_EQ(unregistered.receiver.translations, std::vector<std::string> { "de|a|A" });
}

} // namespace
