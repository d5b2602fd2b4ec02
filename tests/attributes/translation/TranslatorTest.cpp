/*
 * Follows a translator from its files to its answers. The fixture gives each test its own
 * preferences and contents folders and language settings; init picks the language from lang.cfg or
 * else from the settings, reads translation.xml and falls back to English when the file lacks that
 * language. Look-ups then run from key to text, from text back to key, and by similarity. The last
 * test works on the process-wide translator instead, whose state outlasts the test.
 */
#include "attributes/translation/Translator.h"

#include "attributes/translation/StandardButtonTexts.h"
#include "core/base/ClassFactory.h"
#include "core/streaming/IBStream.h"
#include "core/text/TranslatedString.h"
#include "files/environment/LanguageSettings.h"
#include "tests/attributes/translation/RecordingReceiver.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

using TestSupport::RecordingReceiver;

namespace {

// A null text becomes "(null)", so a missing answer shows up as a failed comparison instead of a
// conversion from a null pointer.
std::string utf8(const char16_t* text)
{
    return text ? RecordingReceiver::utf8(text) : std::string("(null)");
}

// Starts with a byte order mark and so is read as XML. The index tests depend on the order of the
// languages, de at 0 and us at 1. Quit has no English text, Delete has two German ones, and the
// two Open keys serve the search for candidates. Two literals are split after \xB6 because the "f"
// that follows is a hex digit.
const std::string kFile = "\xEF\xBB\xBF<Translation>\n"
                          "<LanguageTable><language key=\"de\">Deutsch</language>"
                          "<language key=\"us\">English</language></LanguageTable>\n"
                          "<StringTable>\n"
                          "<String Key=\"Save\"><de>Sichern</de><us>Save</us></String>\n"
                          "<String Key=\"Dont Save\"><de>Nicht sichern</de><us>Don't Save</us></String>\n"
                          "<String Key=\"Quit\"><de>=</de></String>\n"
                          "<String Key=\"Delete\"><de>L\xC3\xB6schen</de><de>Entfernen</de></String>\n"
                          "<String Key=\"Open %s now\"><de>%s jetzt \xC3\xB6"
                          "ffnen</de></String>\n"
                          "<String Key=\"Open file\"><de>Datei \xC3\xB6"
                          "ffnen</de></String>\n"
                          "</StringTable></Translation>\n";

// A translator over folders of the test's own, with language settings of its own.
class TranslatorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // With an empty path the folders below would be created relative to the working directory.
        // A fatal failure in SetUp keeps the test body from running.
        ASSERT_FALSE(m_folder.path().empty());
        std::filesystem::create_directories(m_folder.path() / "prefs");
        std::filesystem::create_directories(m_folder.path() / "Contents");
        preferences.setPosixPath((m_folder.path() / "prefs").c_str());
        contents.setPosixPath((m_folder.path() / "Contents").c_str());
        // Settings whose system language is English, whatever the machine prefers.
        static_cast<void>(settings.adoptSystemLanguage({}));
    }
    // The stream is a temporary, closed at the end of the statement, so the bytes are in the file
    // before a translator reads it. Binary mode keeps them exactly as given.
    void writeFile(const char* folder, const char* name, const std::string& bytes)
    {
        std::ofstream(m_folder.path() / folder / name, std::ios::binary) << bytes;
    }
    // A file that can't be opened reads as an empty string, so its absence fails a comparison with
    // the expected text.
    std::string readFile(const char* folder, const char* name)
    {
        std::ifstream file(m_folder.path() / folder / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), {});
    }
    // Both files have to exist before init, which reads them. The argument false leaves loading
    // on.
    std::unique_ptr<Translator> makeInitialized(const char* languageConfig)
    {
        writeFile("prefs", "lang.cfg", languageConfig);
        writeFile("Contents", "translation.xml", kFile);
        auto translator = std::make_unique<Translator>(settings, preferences, contents);
        translator->init(false);
        return translator;
    }

    // Declared first and therefore destroyed last, after the paths that point into the folder.
    TestSupport::TemporaryFolder m_folder;
    FNPath preferences { FPath::kFolder };
    FNPath contents { FPath::kFolder };
    LanguageSettings settings;
};

TEST_F(TranslatorTest, UninitializedAnswersTheSourceItself)
{
    Translator translator(settings, preferences, contents);
    const char16_t* source = u"Save";
    // Compares addresses, not text: without a table the caller gets back the very pointer passed
    // in.
    EXPECT_EQ(translator.translate(source), source);
    EXPECT_EQ(translator.translate(nullptr), nullptr);
    EXPECT_STREQ(translator.getCurrentLanguageCode(), "us");
}

TEST_F(TranslatorTest, LanguageFromLangCfgSelectsItsTable)
{
    writeFile("prefs", "lang.cfg", "de");
    writeFile("Contents", "translation.xml", kFile);
    Translator translator(settings, preferences, contents);
    translator.init(false);
    EXPECT_STREQ(translator.getCurrentLanguageCode(), "de");
    // init also carries the language it settled on into the settings.
    EXPECT_EQ(settings.getLanguage(), LanguageSettings::findLanguageCode("de"));
    EXPECT_EQ(translator.countLanguages(), 2);
    // Indexes follow the order of the language table in the file; an index past the end gives
    // null.
    EXPECT_STREQ(translator.getLanguageKey(1), "us");
    EXPECT_EQ(utf8(translator.getLanguageName(0)), "Deutsch");
    EXPECT_EQ(translator.getLanguageKey(2), nullptr);
    EXPECT_EQ(translator.getLanguageIndex(), 0);

    struct Case {
        const char16_t* source;
        const char* expected;
    };
    // The sources are keys and the expected texts UTF-8. An unknown key answers itself, so a
    // caller always has something to show.
    const Case cases[] = {
        { u"Save", "Sichern" },
        { u"Quit", "Quit" }, // "=": the key itself
        { u"Dont Save", "Nicht sichern" },
        { u"Delete", "L\xC3\xB6schen" }, // the first translation wins
        { u"Unknown", "Unknown" },
    };
    for (const Case& test : cases)
        EXPECT_EQ(utf8(translator.translate(test.source)), test.expected) << test.expected;
}

TEST_F(TranslatorTest, LanguageTheFileLacksFallsBackToEnglishTexts)
{
    writeFile("prefs", "lang.cfg", "fr");
    writeFile("Contents", "translation.xml", kFile);
    Translator translator(settings, preferences, contents);
    translator.init(false);
    EXPECT_STREQ(translator.getCurrentLanguageCode(), "us");
    // The fallback reaches the settings too, so they don't keep naming a language the translator
    // has no texts for.
    EXPECT_EQ(settings.getLanguage(), LanguageSettings::kEnglish);
    EXPECT_EQ(utf8(translator.translate(u"Save")), "Save");
    EXPECT_EQ(utf8(translator.translate(u"Dont Save")), "Don't Save"); // the English display text
    // The reverse look-up takes the display text and answers the key, which differ here even in
    // English.
    EXPECT_EQ(utf8(translator.findSource(u"Don't Save")), "Dont Save");
}

TEST_F(TranslatorTest, WithoutLangCfgTheUsersLanguageIsTaken)
{
    // No lang.cfg is written in this test, so the settings are the one source left that names
    // German.
    settings.setLanguage(LanguageSettings::findLanguageCode("de"));
    writeFile("Contents", "translation.xml", kFile);
    Translator translator(settings, preferences, contents);
    translator.init(false);
    EXPECT_STREQ(translator.getCurrentLanguageCode(), "de");
    EXPECT_EQ(utf8(translator.translate(u"Save")), "Sichern");
}

TEST_F(TranslatorTest, SameAsKeyAnswersTheEnglishTextWhenThereIsOne)
{
    Translator translator(settings, preferences, contents);
    EXPECT_FALSE(translator.initFromFile("de", nullptr));
    const std::string file = "<StringTable><String Key=\"Ok key\"><us>OK</us><de>=</de></String>"
                             "<String Key=\"Plain\"><de>=</de></String></StringTable>";
    ASSERT_TRUE(translator.loadFromBuffer(file.data(), static_cast<std::int32_t>(file.size()), false));
    // "=" stands for what an English user would see. The entry has an English text, so the answer
    // is "OK" and not the key "Ok key"; the second entry has none, and its key takes that place.
    EXPECT_EQ(utf8(translator.translate(u"Ok key")), "OK");
    EXPECT_EQ(utf8(translator.translate(u"Plain")), "Plain");
}

TEST_F(TranslatorTest, KeysThatDifferOnlyLateShareABucketAndStayApart)
{
    // The stem fills all the units that go into the hash, so whatever follows it can't change the
    // result.
    const std::u16string stem(Translator::kHashedUnits, u'k');
    const std::u16string first = stem + u"first";
    const std::u16string second = stem + u"second";
    EXPECT_EQ(Translator::hashKey(first.c_str()), Translator::hashKey(second.c_str()));
    // The hash is already a bucket number, which has to stay below the table size.
    EXPECT_LT(Translator::hashKey(first.c_str()), std::uint32_t(Translator::kTableBuckets));
    // The same letters in another order must differ, which a plain sum of the units would not
    // achieve.
    EXPECT_NE(Translator::hashKey(u"ab"), Translator::hashKey(u"ba"));

    Translator translator(settings, preferences, contents);
    translator.initWithLanguage("de");
    EXPECT_EQ(translator.addTranslation(first.c_str(), "de", u"eins"), ITranslationReceiver::kStored);
    EXPECT_EQ(translator.addTranslation(second.c_str(), "de", u"zwei"), ITranslationReceiver::kStored);
    // A second text for a stored key is turned away, so the first one wins.
    EXPECT_EQ(translator.addTranslation(second.c_str(), "de", u"drei"), ITranslationReceiver::kIgnored);
    // The translator holds German, so a French text is not kept. The English one in the next check
    // equals its key and would add nothing, since the key is the answer anyway.
    EXPECT_EQ(translator.addTranslation(u"x", "fr", u"y"), ITranslationReceiver::kIgnored);
    EXPECT_EQ(translator.addTranslation(u"x", "us", u"x"), ITranslationReceiver::kIgnored);
    // Both keys sit in one bucket, so the right answers show that the look-up compares whole keys
    // and not just hashes.
    EXPECT_EQ(utf8(translator.translate(first.c_str())), "eins");
    EXPECT_EQ(utf8(translator.translate(second.c_str())), "zwei");
}

TEST_F(TranslatorTest, LoadingOffRefusesLoadsAndLookUps)
{
    // The file is there on purpose: the missing languages must come from loading being off and not
    // from a missing file.
    writeFile("Contents", "translation.xml", kFile);
    Translator translator(settings, preferences, contents);
    translator.init(true);
    EXPECT_TRUE(translator.isInitialized());
    EXPECT_FALSE(translator.hasLanguages());
    EXPECT_FALSE(translator.loadFromBuffer(kFile.data(), static_cast<std::int32_t>(kFile.size()), true));
    // Starts at -1, so the 0 checked below proves that the failing call wrote a result.
    std::int32_t result = -1;
    EXPECT_EQ(translator.loadFromMemory(kFile.data(), static_cast<std::int32_t>(kFile.size()), &result),
        ITranslator2::kFailed);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(utf8(translator.translate(u"Save")), "Save");
    EXPECT_EQ(translator.findSource(u"Save"), nullptr);
}

TEST_F(TranslatorTest, SetLanguageIndexWritesTwoBytesOfLangCfg)
{
    const auto translator = makeInitialized("de");
    translator->setLanguageIndex(0); // the current language: nothing written
    EXPECT_EQ(readFile("prefs", "lang.cfg"), "de");
    translator->setLanguageIndex(5); // no such language
    EXPECT_EQ(readFile("prefs", "lang.cfg"), "de");
    translator->setLanguageIndex(1);
    // The code stands alone in the file, with no line break or terminating zero after it.
    EXPECT_EQ(readFile("prefs", "lang.cfg"), "us");
}

// The choice is replaced as a settings file is: a reader of the old file goes on reading the old
// choice whole (never a truncated or half-written file), and nothing is left beside it.
TEST_F(TranslatorTest, SetLanguageIndexReplacesLangCfgWhole)
{
    const auto translator = makeInitialized("de");
    // Opened before the change and not read until after it. Written in place, the file would show
    // this reader "us"; replaced under its name, it leaves the open one with "de".
    std::ifstream earlierReader(m_folder.path() / "prefs" / "lang.cfg", std::ios::binary);
    ASSERT_TRUE(earlierReader);
    translator->setLanguageIndex(1);
    EXPECT_EQ(readFile("prefs", "lang.cfg"), "us");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(earlierReader), {}), "de") << "the file was written in place";
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(m_folder.path() / "prefs"))
        names.push_back(entry.path().filename().string());
    // A temporary file left over from the replacement would appear here as a second name. The
    // translation file lies in the other folder.
    EXPECT_EQ(names, std::vector<std::string> { "lang.cfg" });
}

TEST_F(TranslatorTest, ReverseLookUpAndCandidates)
{
    const auto owned = makeInitialized("de");
    Translator& translator = *owned;
    EXPECT_EQ(utf8(translator.findSource(u"Sichern")), "Save");
    EXPECT_EQ(translator.findSource(u"Nothing"), nullptr);

    // The text looks like the key "Open %s now" with a name filled in. It shares the 5 units of
    // "Open " with that key and all 9 units of "Open file". The other keys in the file differ from
    // it at the first letter and must not appear.
    auto candidates = translator.findCandidates(u"Open file.txt now");
    ASSERT_TRUE(candidates);
    std::vector<std::string> keys;
    for (const Translator::Candidate& candidate : *candidates)
        keys.push_back(utf8(candidate.key));
    // "Open %s now" parts at "%s" after 5 units and stands first; "Open file" matches furthest.
    EXPECT_EQ(keys, (std::vector<std::string> { "Open %s now", "Open file" }));
    // When nothing matches, the answer is null and not an empty list, so callers have to test it
    // before they walk through it.
    EXPECT_EQ(translator.findCandidates(u"Zebra"), nullptr);
    EXPECT_EQ(translator.findCandidates(nullptr), nullptr);
}

TEST_F(TranslatorTest, ComponentInterfaceCopiesAndReports)
{
    const auto owned = makeInitialized("de");
    Translator& translator = *owned;
    ITranslator2& component = translator;
    // Filled with x so that a missing terminator would show. Five units hold four characters and
    // the zero: "Sichern" is cut to "Sich", and the call still reports success.
    char16_t buffer[5] = { u'x', u'x', u'x', u'x', u'x' };
    EXPECT_EQ(component.translateInto(u"Save", buffer, 5), 0);
    EXPECT_EQ(std::u16string(buffer), u"Sich");
    // A size of 0 leaves no room even for the terminator and is refused.
    EXPECT_EQ(component.translateInto(u"Save", buffer, 0), ITranslator2::kInvalidArgument);
    EXPECT_EQ(component.translateInto(nullptr, buffer, 5), ITranslator2::kInvalidArgument);
    char code[ITranslator2::kLanguageCodeBytes] = { 'x', 'x', 'x' };
    EXPECT_EQ(component.getLanguageCode(code), 0);
    EXPECT_STREQ(code, "de");
    EXPECT_EQ(component.reserved(), ITranslator2::kNotImplemented);
    EXPECT_EQ(component.loadFromResource(nullptr, u"translation.xml", "tag"), ITranslator2::kFailed);

    void* view = nullptr;
    EXPECT_EQ(component.queryInterface(ITranslator::iid, &view), kResultOk);
    // A query for the base interface is answered with the ITranslator2 part of the object. The
    // cast matters because the result is compared as a bare address.
    EXPECT_EQ(view, static_cast<ITranslator2*>(&translator));
    EXPECT_EQ(component.queryInterface(IBStream::iid, &view), kNoInterface);
    // The pointer still held the earlier answer, so null here means that the refused query cleared
    // it.
    EXPECT_EQ(view, nullptr);
}

TEST(GlobalTranslator, IsTheLookUpOfTranslatedStringsAndTheClassRegistrysTranslator)
{
    ClassFactory* factory = ClassFactory::instance(true);
    ASSERT_NE(factory, nullptr);
    IPtr<FUnknown> created = factory->createByClassId(ITranslator2::iid);
    ASSERT_TRUE(created);
    // The registry must hand out the process-wide translator itself; a new object would hold none
    // of the texts loaded into the global one.
    EXPECT_EQ(created.get(), static_cast<FUnknown*>(static_cast<ITranslator2*>(Translator::global())));

    // Nothing loaded: every text is its English source.
    EXPECT_EQ(utf8(StandardButtonTexts::dontSave.get()), "Don't Save");
    const TranslatedString empty(u"");
    EXPECT_EQ(utf8(empty.get()), "");

    Translator* global = Translator::global();
    ASSERT_NE(global, nullptr);
    // What is loaded from here on stays in the global translator after the test, which is why the
    // keys are worded so that no ordinary text matches them. The checks that need an empty table
    // come before this.
    global->initWithLanguage("de");
    const std::string file = "<StringTable><String Key=\"Cancel for the global test\"><de>Abbrechen</de></String>"
                             "</StringTable>";
    ASSERT_TRUE(global->loadFromBuffer(file.data(), static_cast<std::int32_t>(file.size()), false));
    const TranslatedString cancel(u"Cancel for the global test");
    EXPECT_EQ(utf8(cancel.get()), "Abbrechen");
    const TranslatedString other(u"Untranslated for the global test");
    EXPECT_EQ(utf8(other.get()), "Untranslated for the global test");
}

} // namespace
