/*
 * These tests pin down how a message stores named values, converts between kinds, handles
 * references to objects, copies itself and turns into bytes and back. The helpers form a round
 * trip: bytesOf writes a message through an archive into a memory stream, and readMessage fills a
 * stream from such bytes and reads a new message from it. Byte-exact expectations fix the stored
 * form, so a change in layout fails here even if writing and reading still agree with each other.
 */
#include "services/messages/FMessage.h"

#include "core/base/ClassFactory.h"
#include "files/archives/FSimpleArchive.h"
#include "files/streams/FMemoryStream.h"
#include "objects/CmString.h"
#include "tests/core/ReferenceCount.h"
#include "tests/files/ArchiveBytes.h"
#include "tests/files/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using TestSupport::ArchiveBytes;
using TestSupport::contentOf;
using TestSupport::countOf;
using TestSupport::fillStream;

namespace {

// Handed to the archive when reading, not when writing. It names the class of the one object that
// the round trip test stores in a message.
const std::vector<const char*> kReadable { "CmString" };

std::string bytesOf(const FMessage& message)
{
    FMemoryStream stream;
    FSimpleArchive archive(stream, FArchive::kWriting);
    EXPECT_TRUE(message.writeTo(archive));
    return contentOf(stream);
}

// The message read from the bytes, or empty when reading fails.
IPtr<FMessage> readMessage(const std::string& bytes)
{
    FMemoryStream stream;
    fillStream(stream, bytes);
    FSimpleArchive archive(stream, FArchive::kReading, kReadable);
    auto message = makeObject<FMessage>();
    // A message that was filled in part before the failure is dropped here, so callers see either
    // a complete message or an empty pointer.
    return message->readFrom(archive) ? message : nullptr;
}

std::string hex(const std::string& bytes)
{
    std::string text;
    // Room for two digits, the space and the terminating zero.
    char digits[4];
    // The bytes are taken as unsigned because a negative char would be widened with its sign, and
    // 0xE9 would print as FFFFFFE9 instead of E9.
    for (const unsigned char byte : bytes) {
        std::snprintf(digits, sizeof digits, "%02X ", byte);
        text += digits;
    }
    return text;
}

} // namespace

TEST(FMessage, BinaryFormIsTheIdRecordThenTheArchivedEntries)
{
    // An empty message is two 32-bit zeros: an ID of length 0 and an entry count of 0.
    EXPECT_EQ(hex(bytesOf(FMessage())), "00 00 00 00 00 00 00 00 ");

    FMessage message("X");
    static_cast<void>(message.setInt("n", 1));
    // The ID comes first as length 2, which counts the terminating zero, then 58 00 for "X". The
    // entry count 1 follows, then the name "n" in the same form as the ID. The last eight bytes
    // are the value 1, low byte first.
    EXPECT_EQ(hex(bytesOf(message)), "02 00 00 00 58 00 01 00 00 00 02 00 00 00 6E 00 01 00 01 00 00 00 00 00 00 00 ");

    // Raw pointers are never written.
    message.setPointer("p", &message);
    // The entry count is still 1, so a skipped pointer is left out of the count as well; otherwise
    // a reader would look for an entry that is not there.
    EXPECT_EQ(hex(bytesOf(message)), "02 00 00 00 58 00 01 00 00 00 02 00 00 00 6E 00 01 00 01 00 00 00 00 00 00 00 ");
}

TEST(FMessage, ReadsBackWhatItWrote)
{
    FMessage message("Values");
    static_cast<void>(message.setInt("int", -5));
    static_cast<void>(message.setFloat("float", 2.5));
    static_cast<void>(message.setString("text", "eight"));
    static_cast<void>(message.setWideString("wide", u"sixteen \u00e9"));
    // take() gives up the caller's reference and Adopt makes the message its owner, so nothing has
    // to be released here.
    message.setObject("object", makeObject<CmString>("held").take(), Ownership::Adopt);

    IPtr<FMessage> read = readMessage(bytesOf(message));
    ASSERT_TRUE(read);
    EXPECT_STREQ(read->getMessageID(), "Values");
    EXPECT_EQ(read->getInt("int"), -5);
    EXPECT_EQ(read->getFloat("float"), 2.5);
    EXPECT_STREQ(read->getString("text"), "eight");
    EXPECT_EQ(std::u16string(read->getWideString("wide")), u"sixteen \u00e9");
    auto* object = castObject<CmString>(read->getObject("object"));
    ASSERT_NE(object, nullptr);
    // Reading builds a new object, so the comparison is by content and not by address.
    EXPECT_TRUE(object->isEqual(makeObject<CmString>("held").get()));
}

TEST(FMessage, BadBytesFailToRead)
{
    const std::string valid = bytesOf(FMessage("X"));
    // In order: no bytes at all; a cut inside the entry count, as the valid form has 10 bytes; an
    // ID of 50001 bytes which are all present, so missing data cannot be the reason for the
    // failure; an ID that announces two bytes and has one; and a million announced entries with
    // none following.
    const std::vector<std::string> bad {
        "",
        valid.substr(0, 7),
        ArchiveBytes().int32(50001).str() + std::string(50001, 'a') + ArchiveBytes().int32(0).str(),
        ArchiveBytes().int32(2).str() + "X",
        ArchiveBytes().int32(0).int32(1000000).str(),
    };
    for (const std::string& bytes : bad)
        EXPECT_FALSE(readMessage(bytes)) << hex(bytes.substr(0, 16));
}

TEST(FMessage, NoCutMessageReadsAsSuccess)
{
    FMessage message("two texts");
    static_cast<void>(message.setString("first", "some text"));
    static_cast<void>(message.setString("second", "other text"));
    static_cast<void>(message.setInt("count", 2));
    const std::string bytes = bytesOf(message);
    // The loop stops one short of the full size, so each proper prefix is tried. Wherever the cut
    // falls, reading must report failure rather than return a message that lacks its last entries.
    for (std::size_t length = 0; length < bytes.size(); ++length)
        EXPECT_FALSE(readMessage(bytes.substr(0, length))) << "cut at byte " << length << " of " << bytes.size();
    IPtr<FMessage> whole = readMessage(bytes);
    ASSERT_TRUE(whole);
    EXPECT_STREQ(whole->getString("second"), "other text");
}

TEST(FMessage, GettersAnswerEveryKindAndMissingNamesQuietly)
{
    FMessage message;
    // Both outputs start at 7 so that a getter which leaves them untouched for a missing name is
    // noticed; the expected result is zero together with kResultFalse.
    std::int64_t intValue = 7;
    double floatValue = 7.0;
    EXPECT_EQ(message.getInt("none", intValue), kResultFalse);
    EXPECT_EQ(intValue, 0);
    EXPECT_EQ(message.getFloat("none", floatValue), kResultFalse);
    EXPECT_EQ(floatValue, 0.0);
    EXPECT_EQ(message.getInt("none"), 0);
    EXPECT_EQ(message.getString("none"), nullptr);
    EXPECT_EQ(message.getObject("none"), nullptr);
    EXPECT_FALSE(message.removeAttribute("none"));

    static_cast<void>(message.setString("number", "42"));
    // Text converts to a number on request: "42" reads as 42 and also as wide text.
    EXPECT_EQ(message.getInt("number", intValue), kResultOk);
    EXPECT_EQ(intValue, 42);
    EXPECT_EQ(std::u16string(message.getWideString("number")), u"42");

    // A new kind replaces the old one under the same name.
    static_cast<void>(message.setInt("number", 3));
    // The conversion does not go the other way: an integer is not offered as text, so the null
    // also shows that the old string is gone.
    EXPECT_EQ(message.getString("number"), nullptr);
    EXPECT_EQ(message.getInt("number"), 3);

    static_cast<void>(message.setText("wide", u"w\u00fc"));
    EXPECT_EQ(std::u16string(message.getText("wide")), u"w\u00fc");
    static_cast<void>(message.setWideString("wide", u"ascii"));
    // Text set as wide can be read as 8-bit text here because it consists of ASCII characters.
    EXPECT_STREQ(message.getString("wide"), "ascii");

    EXPECT_TRUE(message.hasAttribute("wide"));
    EXPECT_TRUE(message.removeAttribute("wide"));
    EXPECT_FALSE(message.hasAttribute("wide"));
    EXPECT_TRUE(message.isMessageID(""));
    static_cast<void>(message.setMessageID("Case"));
    EXPECT_TRUE(message.isMessageID("Case"));
    EXPECT_FALSE(message.isMessageID("case"));
    // A null ID matches nothing and must be accepted as an argument.
    EXPECT_FALSE(message.isMessageID(nullptr));
}

TEST(FMessage, ObjectValuesFollowTheirOwnership)
{
    // The count starts at 1 for this pointer. Share adds one, None adds nothing, and Adopt takes
    // over the reference from the explicit addRef, which gives 2, 2 and 3.
    auto object = makeObject<CmString>("o");
    {
        FMessage message;
        message.setObject("shared", object.get(), Ownership::Share);
        EXPECT_EQ(countOf(object), 2u);
        message.setObject("borrowed", object.get(), Ownership::None);
        EXPECT_EQ(countOf(object), 2u);
        object->addRef();
        message.setObject("adopted", object.get(), Ownership::Adopt);
        EXPECT_EQ(countOf(object), 3u);
        EXPECT_EQ(message.getObject("borrowed"), object.get());
        EXPECT_EQ(message.getUnknown("shared"), static_cast<FUnknown*>(static_cast<FObject*>(object.get())));

        // Setting a null object removes the entry and releases its shared reference, taking the
        // count from 3 to 2.
        message.setObject("shared", nullptr, Ownership::Share);
        EXPECT_FALSE(message.hasAttribute("shared"));
        EXPECT_EQ(message.getObject("shared"), nullptr);
        EXPECT_EQ(countOf(object), 2u);
    }
    // The message releases its adopted reference when it goes, and the borrowed entry releases
    // nothing, so the count ends at 1 and not 0.
    EXPECT_EQ(countOf(object), 1u);
}

TEST(FMessage, InterfaceValuesGiveTheirObjectOnlyWhenItIsALibraryObject)
{
    auto libraryObject = makeObject<CmString>("library");
    auto plainObject = makeObject<FObject>();
    FMessage message;
    static_cast<void>(message.setUnknown("library", static_cast<FObject*>(libraryObject.get())));
    static_cast<void>(message.setUnknown("plain", plainObject.get()));
    EXPECT_EQ(countOf(plainObject), 2u);
    EXPECT_EQ(message.getObject("library"), libraryObject.get());
    // The plain FObject is stored and counted, but it is not a CmObject, so getObject answers null
    // while getUnknown still returns it.
    EXPECT_EQ(message.getObject("plain"), nullptr);
    EXPECT_EQ(message.getUnknown("plain"), static_cast<FUnknown*>(plainObject.get()));
    static_cast<void>(message.setUnknown("plain", nullptr));
    EXPECT_FALSE(message.hasAttribute("plain"));
    EXPECT_EQ(countOf(plainObject), 1u);
}

TEST(FMessage, CopiesAreIndependentOfTheirSource)
{
    FMessage source("Source");
    static_cast<void>(source.setInt("n", 1));
    source.setObject("adopted", makeObject<CmString>("a").take(), Ownership::Adopt);
    source.setPointer("p", &source);

    IPtr<CmObject> cloned = source.clone();
    auto* copy = castObject<FMessage>(cloned.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->getMessageID(), "Source");
    EXPECT_EQ(copy->getInt("n"), 1);
    // A raw pointer is copied as it is, so the copy still points at the source message. An object
    // the message owns is treated differently, as checked next.
    EXPECT_EQ(copy->getPointer("p"), &source);
    ASSERT_NE(copy->getObject("adopted"), nullptr);
    EXPECT_NE(copy->getObject("adopted"), source.getObject("adopted")) << "an adopted object is cloned";

    static_cast<void>(copy->setInt("n", 2));
    static_cast<void>(copy->setMessageID("Copy"));
    EXPECT_EQ(source.getInt("n"), 1);
    EXPECT_STREQ(source.getMessageID(), "Source");
    EXPECT_EQ(bytesOf(FMessage(FMessage("Empty"))), bytesOf(FMessage("Empty")));
}

TEST(FMessage, InterfaceIdsAreTheFixedOnesAndMakeMessagesThroughTheRegistry)
{
    const std::vector<std::pair<FUID, std::vector<std::uint8_t>>> ids {
        { IMessage::iid,
            { 0x9B, 0x35, 0x54, 0xAA, 0x04, 0xE9, 0x44, 0x49, 0x90, 0x34, 0xD0, 0x5B, 0x61, 0xF4, 0x54, 0xF0 } },
        { IMessage2::iid,
            { 0xBA, 0x85, 0x86, 0xDE, 0xFC, 0x4A, 0x47, 0x37, 0x9B, 0xAD, 0x05, 0x42, 0xC8, 0xE6, 0xB9, 0x53 } },
    };
    for (const auto& [iid, bytes] : ids)
        EXPECT_EQ(std::memcmp(iid.bytes(), bytes.data(), 16), 0);

    ClassFactory* registry = ClassFactory::instance(true);
    ASSERT_NE(registry, nullptr);
    // Either interface ID must produce an object that answers the newer interface, starts with an
    // empty ID and is an FMessage underneath.
    for (const FUID& classId : { IMessage::iid, IMessage2::iid }) {
        IPtr<FUnknown> made = registry->createByClassId(classId);
        auto view = queryAs<IMessage2>(made.get());
        ASSERT_TRUE(view);
        EXPECT_STREQ(view->getMessageID(), "");
        EXPECT_NE(castObject<FMessage>(view.get()), nullptr);
    }
    EXPECT_NE(castObject<FMessage>(registry->createByName("FMessage").get()), nullptr);
}
