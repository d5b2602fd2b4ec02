/*
 * Pins down the rules of a file type: how its texts are normalized, when two types match, how
 * lookup and content detection pick a type, and what survives each stored form. Registered types
 * and detectors stay for the whole process, so the types have static storage and the helpers
 * register them once, on first use. The detector leaves what it was given in file-level variables,
 * which the detection tests read after calling detect.
 */
#include "files/paths/FFileType.h"

#include "files/paths/FileTypeRecord.h"
#include "files/streams/FMemoryStream.h"

#include "tests/files/StreamTestSupport.h"
#include "tests/objects/MemoryArchive.h"
#include "tests/objects/MemoryAttributeSet.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using TestSupport::fillStream;

namespace {

// Turns the text into a standard string, so that EXPECT_EQ compares the characters and can print
// them.
std::u16string textOf(const String& text)
{
    return String(text).text16();
}

TEST(FFileType, MacTypeTextGivesOneByteACharacterFirstOnTop)
{
    // T, E, X and T are 0x54, 0x45, 0x58 and 0x54, packed with the first character in the highest
    // byte. Empty and null texts both give 0.
    EXPECT_EQ(FFileType(nullptr, u"TEXT", nullptr, nullptr, nullptr, nullptr).getMacType(), 0x54455854u);
    EXPECT_EQ(FFileType(nullptr, u"", nullptr, nullptr, nullptr, nullptr).getMacType(), 0u);
    EXPECT_EQ(FFileType(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr).getMacType(), 0u);
    // The low 8 bits of each character: the Mac Roman micro sign as a code.
    EXPECT_EQ(FFileType(nullptr, u"\u00b5doc", nullptr, nullptr, nullptr, nullptr).getMacType(), 0xB5646F63u);
}

TEST(FFileType, ExtensionsAndTypesAreLowerCasedButTheNameKeepsItsCase)
{
    // The arguments are the name, Mac type, DOS extension, Unix extension, MIME type and type
    // identifier, in that order.
    FFileType type(u"Plain Text", nullptr, u"TXT", u"Txt", u"Text/Plain", u"Public.Plain-Text");
    EXPECT_EQ(textOf(type.getDosExtension()), u"txt");
    EXPECT_EQ(textOf(type.getUnixExtension()), u"txt");
    EXPECT_EQ(textOf(type.getMimeType()), u"text/plain");
    EXPECT_EQ(textOf(type.getTypeIdentifier()), u"public.plain-text");
    EXPECT_EQ(textOf(type.getName()), u"Plain Text");
    // The setter has to lower-case just as the constructor does, since comparisons rely on the
    // stored form.
    type.setMimeType(u"AUDIO/WAV");
    EXPECT_EQ(textOf(type.getMimeType()), u"audio/wav");
}

TEST(FFileType, IsSetByAnythingButTheName)
{
    FFileType type;
    type.setName(u"Only a name");
    EXPECT_FALSE(type.isSet());
    type.setMacType(1);
    EXPECT_TRUE(type.isSet());
    // Clearing drops the name as well, although the name plays no part in isSet.
    type.clear();
    EXPECT_FALSE(type.isSet());
    EXPECT_TRUE(type.getName().isEmpty());
    type.setTypeIdentifier(u"com.example.x");
    EXPECT_TRUE(type.isSet());
}

TEST(FFileType, MatchesWhenAPairIsGivenOnBothSidesAndAgrees)
{
    struct Case {
        FFileType first;
        FFileType second;
        bool matches;
    };
    // Equal names alone do not match. Equal Mac types are enough even when the extensions wav and
    // aif differ. Two empty DOS extensions count as not given, so ogg against oga decides nothing.
    // A Unix tar is not held against a DOS tar, because only fields of the same kind are paired.
    // Two blank types have no pair at all and so do not match.
    const Case cases[] = {
        { { u"Same", nullptr, nullptr, nullptr, nullptr, nullptr },
            { u"Same", nullptr, nullptr, nullptr, nullptr, nullptr }, false },
        { { nullptr, u"WAVE", u"wav", nullptr, nullptr, nullptr },
            { nullptr, u"WAVE", u"aif", nullptr, nullptr, nullptr }, true },
        { { nullptr, nullptr, u"", u"ogg", nullptr, nullptr }, { nullptr, nullptr, u"", u"oga", nullptr, nullptr },
            false },
        { { nullptr, nullptr, u"MP3", nullptr, nullptr, nullptr },
            { nullptr, nullptr, u"mp3", nullptr, nullptr, nullptr }, true },
        { { nullptr, nullptr, nullptr, u"tar", nullptr, nullptr },
            { nullptr, nullptr, u"tar", nullptr, nullptr, nullptr }, false },
        { { nullptr, nullptr, nullptr, nullptr, u"image/png", nullptr },
            { nullptr, nullptr, nullptr, nullptr, u"IMAGE/PNG", nullptr }, true },
        { { nullptr, nullptr, nullptr, nullptr, nullptr, u"public.jpeg" },
            { nullptr, nullptr, u"jpg", nullptr, nullptr, u"public.jpeg" }, true },
        { {}, {}, false },
    };
    for (const Case& test : cases) {
        // Matching must give the same answer from both sides, and isEqual follows it. As a result
        // two blank types are not equal to each other.
        EXPECT_EQ(test.first.matches(test.second), test.matches);
        EXPECT_EQ(test.second.matches(test.first), test.matches);
        EXPECT_EQ(test.first.isEqual(&test.second), test.matches);
    }
    FFileType type(nullptr, u"TEXT", nullptr, nullptr, nullptr, nullptr);
    EXPECT_FALSE(type.isEqual(nullptr));
    // An object of another class must be turned down, not read as a file type.
    const CmObject otherClass;
    EXPECT_FALSE(type.isEqual(&otherClass));
}

// Registered types live for the process: static storage, extensions no other test uses.
const FFileType firstSong(u"First song", nullptr, u"sng1", u"sng1", u"audio/x-song", nullptr);
// Shares its MIME type with firstSong, so a lookup by audio/x-song shows that the earlier
// registration wins.
const FFileType secondSong(u"Second song", nullptr, u"sng2", nullptr, u"audio/x-song", nullptr);
// Shares the extension sng1 with firstSong and is registered after it, so it must not be the one
// found.
const FFileType laterSong(u"Later song", nullptr, u"sng1", nullptr, nullptr, nullptr);

void registerSongTypes()
{
    // The initializer of a local static runs once, however many tests call this, so no type is
    // registered twice. The order of the calls matters, because lookup answers the earliest match.
    static const bool registered = [] {
        FFileType::registerType(firstSong);
        FFileType::registerType(secondSong);
        FFileType::registerType(laterSong);
        return true;
    }();
    static_cast<void>(registered);
}

TEST(FFileType, FindByExtensionTakesExtensionsAndMimeTypesInAnyCaseEarliestFirst)
{
    registerSongTypes();
    EXPECT_EQ(FFileType::findByExtension(u"sng1"), &firstSong);
    EXPECT_EQ(FFileType::findByExtension(u"SNG1"), &firstSong);
    EXPECT_EQ(FFileType::findByExtension(u"Sng2"), &secondSong);
    EXPECT_EQ(FFileType::findByExtension(u"Audio/X-Song"), &firstSong);
    EXPECT_EQ(FFileType::findByExtension(u"sng9"), nullptr);
    // An empty text must not match a type that leaves an extension empty, as secondSong does with
    // its Unix extension.
    EXPECT_EQ(FFileType::findByExtension(u""), nullptr);
    EXPECT_EQ(FFileType::findByExtension(nullptr), nullptr);
}

TEST(FFileType, TextTypeIsBuiltInAndNotRegistered)
{
    const FFileType& text = FFileType::textFileType();
    EXPECT_EQ(&text, &FFileType::textFileType());
    EXPECT_EQ(text.getMacType(), 0x54455854u);
    EXPECT_EQ(textOf(text.getName()), u"Text File");
    EXPECT_EQ(textOf(text.getMimeType()), u"text/plain");
    EXPECT_TRUE(text.getTypeIdentifier().isEmpty());
    // The built-in type has this MIME type, so a null answer shows that it is not in the registry.
    EXPECT_EQ(FFileType::findByExtension(u"text/plain"), nullptr);
}

const FFileType detectedType(u"Detected", nullptr, u"dtct", nullptr, nullptr, nullptr);
// A detector is registered as a plain function pointer and carries no state of its own, so it
// reports its calls through these variables.
int detectorCalls = 0;
std::int32_t lastDetectorCount = -1;
std::string lastDetectorBytes;

const FFileType* magicDetector(const std::uint8_t* bytes, std::int32_t count)
{
    ++detectorCalls;
    lastDetectorCount = count;
    lastDetectorBytes.assign(reinterpret_cast<const char*>(bytes), std::size_t(count));
    // The count is tested first, so that memcmp does not read past a shorter block. The answer is
    // the address of a static type and stays valid after the call.
    return count >= 4 && std::memcmp(bytes, "DTCT", 4) == 0 ? &detectedType : nullptr;
}

void registerMagicDetector()
{
    // Registering once keeps the detector from being asked twice for a single detection. It stays
    // registered for the tests that follow.
    static const bool registered = [] {
        FFileType::registerDetector(&magicDetector);
        return true;
    }();
    static_cast<void>(registered);
}

TEST(FFileType, DetectionOfAnEmptyStreamAsksNoDetector)
{
    registerMagicDetector();
    // Tests that ran earlier may have raised the counter, so it starts again from zero.
    detectorCalls = 0;
    FMemoryStream stream;
    EXPECT_EQ(FFileType::detect(stream), nullptr);
    EXPECT_EQ(detectorCalls, 0);
}

TEST(FFileType, DetectionReadsFromThePositionAndGoesBackThere)
{
    registerMagicDetector();
    FMemoryStream stream;
    // The 100 dashes put the marker at offset 100. What follows is 13 bytes long, which is the
    // count the detector must see.
    fillStream(stream, std::string(100, '-') + "DTCT and more");
    stream.seek(100, kSeekFromStart);
    EXPECT_EQ(FFileType::detect(stream), &detectedType);
    EXPECT_EQ(stream.tell(), 100);
    EXPECT_EQ(lastDetectorCount, 13);
    EXPECT_EQ(lastDetectorBytes, "DTCT and more");

    stream.rewind();
    // From the start the block begins with dashes, so the marker further on is not recognized. The
    // position must be restored after a failed detection too.
    EXPECT_EQ(FFileType::detect(stream), nullptr);
    EXPECT_EQ(stream.tell(), 0);
}

TEST(FFileType, DetectorsSeeAtMostTheFirstKilobyte)
{
    registerMagicDetector();
    FMemoryStream stream;
    // 5000 bytes are more than the limit, so the count given to the detector shows the cut.
    fillStream(stream, std::string(5000, 'z'));
    static_cast<void>(FFileType::detect(stream));
    EXPECT_EQ(lastDetectorCount, FFileType::kDetectBytes);
}

TEST(FFileType, BinaryFormRoundTripsAllButMimeTypeAndIdentifier)
{
    const FFileType written(u"Wave Sound", u"WAVE", u"wav", u"wave", u"audio/wav", u"com.microsoft.waveform-audio");
    TestSupport::MemoryArchive archive;
    ASSERT_TRUE(written.writeTo(archive));
    archive.rewind();
    FFileType read;
    // The binary form carries no MIME type, so a value set beforehand must still be there after
    // reading.
    read.setMimeType(u"something/else");
    ASSERT_TRUE(read.readFrom(archive));
    EXPECT_EQ(read.getMacType(), written.getMacType());
    EXPECT_EQ(textOf(read.getDosExtension()), u"wav");
    EXPECT_EQ(textOf(read.getUnixExtension()), u"wave");
    EXPECT_EQ(textOf(read.getName()), u"Wave Sound");
    EXPECT_EQ(textOf(read.getMimeType()), u"something/else");

    // Two bytes are too few for a stored type, so reading has to report failure.
    TestSupport::MemoryArchive truncated({ 1, 2 }, {});
    EXPECT_FALSE(read.readFrom(truncated));
}

TEST(FFileType, AttributesHoldOnlyWhatIsGiven)
{
    TestSupport::MemoryAttributeSet empty;
    EXPECT_TRUE(FFileType().storeAttributes(empty));
    EXPECT_TRUE(empty.isEmpty());

    const FFileType written(u"Wave", u"WAVE", u"wav", nullptr, u"audio/wav", nullptr);
    TestSupport::MemoryAttributeSet attributes;
    ASSERT_TRUE(written.storeAttributes(attributes));
    EXPECT_TRUE(attributes.hasInt("MacType"));
    EXPECT_TRUE(attributes.hasText("DosType"));
    EXPECT_FALSE(attributes.hasText("UnixType"));

    // No Unix extension was stored, so restoring must leave this one alone instead of emptying it.
    FFileType restored(nullptr, nullptr, nullptr, u"keep", nullptr, nullptr);
    ASSERT_TRUE(restored.restoreAttributes(attributes));
    EXPECT_EQ(restored.getMacType(), written.getMacType());
    EXPECT_EQ(textOf(restored.getDosExtension()), u"wav");
    EXPECT_EQ(textOf(restored.getUnixExtension()), u"keep");
    EXPECT_EQ(textOf(restored.getName()), u"Wave");
}

TEST(FFileType, RecordCutsTextsToTheirFieldsAndReadsUnterminatedFieldsSafely)
{
    const FFileType type(std::u16string(100, u'n').c_str(), u"TEXT", u"longextension", nullptr, nullptr, nullptr);
    FileTypeRecord record;
    // Filling the fields with non-zero bytes first proves that toRecord writes the terminators
    // itself. The DOS field has 8 bytes, so longextension becomes the 7 characters longext and a
    // zero; the name field of 64 bytes keeps 63 of the 100.
    std::memset(record.dosExtension, 0x7F, sizeof record.dosExtension);
    std::memset(record.name, 0x7F, sizeof record.name);
    type.toRecord(record);
    EXPECT_EQ(record.macType, 0x54455854u);
    EXPECT_STREQ(record.dosExtension, "longext");
    EXPECT_EQ(std::strlen(record.name), 63u);

    FFileType back;
    back.fromRecord(record);
    EXPECT_EQ(textOf(back.getDosExtension()), u"longext");
    EXPECT_TRUE(back.matchesRecord(record));

    // Now neither field has a terminator, so reading must stop at the end of the field: 8
    // characters, lower-cased, for the extension and 64 for the name.
    std::memset(record.dosExtension, 'Q', sizeof record.dosExtension);
    std::memset(record.name, 'N', sizeof record.name);
    back.fromRecord(record);
    EXPECT_EQ(textOf(back.getDosExtension()), u"qqqqqqqq");
    EXPECT_EQ(back.getName().length(), 64);
}

TEST(FFileType, CloneIsAnIndependentCopy)
{
    const FFileType type(u"Name", u"ABCD", u"abc", u"abd", u"x/y", u"z.w");
    IPtr<CmObject> copy = type.clone();
    // The class is confirmed before the cast below, which does no check of its own.
    ASSERT_TRUE(copy && copy->isTypeOf("FFileType"));
    auto* typed = static_cast<FFileType*>(copy.get());
    EXPECT_EQ(textOf(typed->getTypeIdentifier()), u"z.w");
    typed->setName(u"Changed");
    EXPECT_EQ(textOf(type.getName()), u"Name");
}

} // namespace
