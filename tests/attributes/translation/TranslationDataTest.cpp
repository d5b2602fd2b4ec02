/*
 * Checks how raw bytes are told apart as XML or as the 8-bit format, and that both formats lead to
 * the same calls on a receiver. The failure test parses each bad input twice, first collecting the
 * error in a struct, then sending it to a dialog installed in the application-wide environment.
 * The last test takes the upper half of Windows Latin-1 and compares each byte with its Mac Roman
 * replacement by converting both to UTF-16.
 */
#include "attributes/detail/TranslationData.h"

#include "attributes/detail/WindowsLatin1ToMacRoman.h"
#include "core/text/ConstString.h"
#include "files/environment/ApplicationEnvironment.h"
#include "tests/attributes/translation/RecordingReceiver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace Attributes::detail;
using TestSupport::RecordingReceiver;

namespace {

// The size goes along with the pointer, so a zero byte inside the data reaches the check instead
// of cutting the input short here.
bool isXml(const std::string& data)
{
    return isXmlTranslationData(
        reinterpret_cast<const std::uint8_t*>(data.data()), static_cast<std::int32_t>(data.size()));
}

TEST(TranslationData, FormatFollowsTheFirstBytes)
{
    struct Case {
        std::string data;
        bool xml;
    };
    // The encoding text is 16 characters long: after 110 spaces it ends at byte 126, after 112 at
    // byte 128, one on either side of the limit. The length 21 keeps the zero after "ab" in the
    // string, where construction from the bare literal would stop.
    const Case cases[] = {
        { "\xEF\xBB\xBF<a/>", true }, { "\xEF\xBB\xBF", false }, // under four bytes: always the 8-bit format
        { "<?x", false }, { "<?xml version=\"1.0\" encoding=\"utf-8\"?><a/>", true },
        { "<?xml version=\"1.0\" ENCODING=\"UTF-8\"?><a/>", true },
        { "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a/>", false }, { "<Translation></Translation>", false },
        { std::string(110, ' ') + "encoding=\"utf-8\"", true }, // ends within the first 127 bytes
        { std::string(112, ' ') + "encoding=\"utf-8\"", false }, // ends at byte 128
        { std::string("ab\0 encoding=\"utf-8\"", 21), false }, // the text ends at the first zero
    };
    for (const Case& test : cases)
        EXPECT_EQ(isXml(test.data), test.xml) << test.data;
}

TEST(TranslationData, ParsesEitherFormatIntoTheReceiver)
{
    // The same é stands as two UTF-8 bytes behind a byte order mark and as the single byte 0xE9
    // without one. Both must arrive as C3 A9, so a wrongly chosen format would show in the text.
    const std::string files[] = {
        "\xEF\xBB\xBF<t><StringTable><String Key=\"k\"><de>\xC3\xA9</de></String></StringTable></t>",
        "<StringTable><String Key=\"k\"><de>\xE9</de></String></StringTable>",
    };
    for (const std::string& file : files) {
        RecordingReceiver receiver;
        EXPECT_TRUE(parseTranslationData(reinterpret_cast<const std::uint8_t*>(file.data()),
            static_cast<std::int32_t>(file.size()), receiver, RegisterLanguages::Yes, ShowErrors::No, nullptr));
        EXPECT_EQ(receiver.translations, std::vector<std::string> { "de|k|\xC3\xA9" }) << file;
    }
}

// Shows nothing; remembers what it was asked to show.
class RecordingDialog : public Alert::IDialog {
public:
    std::vector<std::string> shown;
    std::int32_t show(const Alert::Record& alert) override
    {
        String message(alert.message);
        shown.emplace_back(message.text8());
        return 1;
    }
    // The dialog is a local of the test, so the counts are constants and a release never deletes
    // it.
    std::uint32_t addRef() override { return 1; }
    std::uint32_t release() override { return 1; }
};

TEST(TranslationData, FailuresAreDescribedAndShownWhenAsked)
{
    struct Case {
        std::string data;
        std::string text;
        std::int32_t line;
    };
    // The two formats count lines differently. XML counts from 1, so one break before the wrong
    // end tag gives 2; the 8-bit parser counts the breaks it has passed, so two breaks before the
    // Bad tag also give 2.
    const Case cases[] = {
        { "\xEF\xBB\xBF<a>\n<b></a>", "Xml Error: mismatched tag \r\nLine: 2", 2 },
        { "<Translation>\n\n<Bad/>",
            "This tag is not supported in that context!\n\n<Translation>\n\n<Bad/>  <====== HERE ======  ", 2 },
    };
    RecordingDialog dialog;
    ApplicationEnvironment::instance().setAlertDialog(&dialog);
    for (const Case& test : cases) {
        RecordingReceiver receiver;
        TranslationParseError error;
        EXPECT_FALSE(parseTranslationData(reinterpret_cast<const std::uint8_t*>(test.data.data()),
            static_cast<std::int32_t>(test.data.size()), receiver, RegisterLanguages::Yes, ShowErrors::No, &error));
        EXPECT_EQ(std::string(error.text.text8()), test.text);
        EXPECT_EQ(error.line, test.line);
        EXPECT_FALSE(parseTranslationData(reinterpret_cast<const std::uint8_t*>(test.data.data()),
            static_cast<std::int32_t>(test.data.size()), receiver, RegisterLanguages::Yes, ShowErrors::Yes, nullptr));
        ASSERT_FALSE(dialog.shown.empty());
        EXPECT_EQ(dialog.shown.back(), test.text);
    }
    // Two cases parsed twice make four failures. A count above 2 would mean that a parse with
    // ShowErrors::No reached the dialog too.
    EXPECT_EQ(dialog.shown.size(), 2U);
    ApplicationEnvironment::instance().setAlertDialog(nullptr);
}

TEST(WindowsLatin1ToMacRoman, KeepsEveryCharacterMacRomanHas)
{
    const std::vector<int> replaced = { 0x80, 0x81, 0x8A, 0x8D, 0x8E, 0x8F, 0x90, 0x9A, 0x9D, 0x9E, 0xA4, 0xA6, 0xAD,
        0xB2, 0xB3, 0xB9, 0xBC, 0xBD, 0xBE, 0xD0, 0xD7, 0xDD, 0xDE, 0xF0, 0xFD, 0xFE };
    // The counter is an int because an 8-bit one would wrap to 0 and never reach 0x100.
    for (int byte = 0x80; byte < 0x100; ++byte) {
        const char windows[2] = { static_cast<char>(byte), 0 };
        const char mac[2] = { static_cast<char>(windowsLatin1ToMacRoman(std::uint8_t(byte))), 0 };
        char16_t fromWindows[2] = {};
        char16_t fromMac[2] = {};
        // The count of 2 takes in the terminating zero.
        ASSERT_EQ(ConstString::convert8To16(fromWindows, windows, 2, CodePage::WindowsLatin1), 2);
        ASSERT_EQ(ConstString::convert8To16(fromMac, mac, 2, CodePage::MacRoman), 2);
        const bool isReplaced = std::find(replaced.begin(), replaced.end(), byte) != replaced.end();
        if (!isReplaced) {
            EXPECT_EQ(fromWindows[0], fromMac[0]) << std::hex << byte;
        } else if (byte != 0xA4) {
            // The mask undoes the sign: where char is signed, a byte of 0x80 or more is negative
            // and would pass the comparison.
            EXPECT_LT(mac[0] & 0xFF, 0x80) << std::hex << byte << " becomes a plain character";
        }
    }
    // The currency sign has its own byte in the Mac Roman of the format's time.
    EXPECT_EQ(windowsLatin1ToMacRoman(0xA4), 0xDB);
}

} // namespace
