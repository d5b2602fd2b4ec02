/*
 * Checks both directions of the WebSocket call format: JSON text read into hellos, calls and
 * replies, and the same things written back as JSON. The reading tests build a text, parse it into
 * attributes and hand the part under "RC" or "RP" to the reader together with the ID of the
 * connection's peer. The writing tests build messages or values and compare the finished JSON
 * character by character, so member order and number format count too. The fixture replaces the
 * local node around each of its tests, so IDs and published objects have to be fetched inside the
 * test. Probe's counter is static and outlives a test, so the tests that rely on it set it to zero
 * first.
 */
#include "remote/websocket/CallMessages.h"

#include "attributes/FAttributes.h"
#include "core/base/ClassFactory.h"
#include "core/base/MetaClass.h"
#include "core/text/String.h"
#include "objects/CmString.h"
#include "objects/CmVariant.h"
#include "remote/json/JsonReader.h"
#include "remote/json/JsonWriter.h"
#include "remote/node/LocalNode.h"
#include "remote/objects/Reference.h"
#include "tests/remote/support/RemoteTestSupport.h"
#include "tests/remote/websocket/WebSocketTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>

using WebSocketTest::callJson;
using WebSocketTest::hexOf;
using WebSocketTest::Recorder;

namespace {

// A class the registry can make; counts every object made, to show that a refused "_cID" makes
// nothing.
class Probe : public CmObject {
    DECLARE_CMOBJECT_CLASS(Probe, CmObject, "WebSocketProbe")
    Probe() { ++s_made; }
    // Accepts whatever attributes it gets, so a Probe that was made by mistake would not be turned
    // down for its contents.
    [[nodiscard]] bool restoreAttributes(IAttributeSet&) override { return true; }
    // Cloning runs the constructor as well, so copies are counted like any other Probe.
    [[nodiscard]] IPtr<CmObject> clone() const override { return makeObject<Probe>(); }
    static inline std::atomic<std::int32_t> s_made { 0 };
};

// The same bytes serve twice: they register the class below, and their text form is tried as a
// "_cID" tag.
constexpr std::uint8_t kProbeClassId[16]
    = { 0x7E, 0x57, 0x00, 0x54, 0x50, 0x52, 0x4F, 0x42, 0x45, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01 };
// Built during static initialization, before any test runs; looking the class up by its name
// depends on this definition.
const MetaClass Probe::kMetaClass("WebSocketProbe", &createCmObject<Probe>, kProbeClassId, &CmObject::kMetaClass);

// Turns JSON text into an attribute tree that the caller owns. A text that does not parse is
// reported as a test failure but does not end the test, so the result may be null then.
IPtr<Remote::JSON::Attributes> parsed(const std::string& json)
{
    Remote::JSON::AttributesHandler handler;
    EXPECT_TRUE(Remote::JSON::parse(handler, json.c_str(), json.size(), 0).ok) << json;
    return handler.takeRoot();
}

// Writes the attributes as one JSON object. A String without 8-bit text gives "", because a
// std::string must not be built from a null pointer.
std::string jsonOf(FAttributes& attributes)
{
    String text;
    EXPECT_TRUE(Remote::JSON::writeObject(attributes, text));
    return text.text8() ? text.text8() : "";
}

// Fixture for tests that need a local node and a remote peer. GoogleTest makes a new fixture
// object for each test, so peer differs from test to test.
class RemoteCallMessages : public RemoteTest::FreshLocalNode {
protected:
    // Reads {"RC": ...} as a connection of peer would.
    bool readCall(const std::string& record, Remote::CallData& call)
    {
        // The tree is kept in a member, so the attributes taken from it stay alive after this
        // method returns; the next readCall replaces it.
        root = parsed(R"({"RC":)" + record + "}");
        // The null check comes first because the tree is dereferenced right after it. Broken JSON
        // would already have been reported by parsed(), so a plain false means that the reader
        // refused the record.
        return root && Remote::readCallRecord(root->getAttributes("RC"), peer, call);
    }

    // The ID the connection is known by. It is passed separately from the JSON and need not match
    // the "S" in the text.
    CmUID peer = RemoteTest::newNodeID();
    IPtr<Remote::JSON::Attributes> root;
};

} // namespace

// The hello is two lines: 32 hex digits, then a name. "\n", "\r\n" and "\r" each end a line, and
// one line end after the name is optional.
TEST_F(RemoteCallMessages, ClientHelloIsAnIdLineAndANameLine)
{
    // Mixed case on purpose: the accepted ID is compared with its upper-case form below, which
    // shows that the digits are read as a number and not kept as text.
    const std::string id = "0123456789abcdef0123456789ABCDEF";
    // A client that claims the local node's own ID has to be refused, although the text is well
    // formed.
    const std::string local = hexOf(localNode().getNodeID());
    struct Case {
        std::string text;
        bool taken;
        const char* name;
    };
    // The line rules in small: ID plus "\n\n" has a second line that is empty, so the name is "",
    // while ID plus a single "\n" has no second line and is refused. Dropping a digit gives 31 and
    // adding "0" gives 33, both refused. The case with a leading space still has 32 characters, so
    // it is the character and not the length that fails, as with the final "G".
    const Case cases[] = {
        { id + "\nStudio", true, "Studio" },
        { id + "\r\nStudio\r\n", true, "Studio" },
        { id + "\rStudio\r", true, "Studio" },
        { id + "\nStudio\n", true, "Studio" },
        { id + "\n\n", true, "" },
        { id + "\nStudio\nthird", false, nullptr },
        { id + "\nStudio\n\n", false, nullptr },
        { id + "\r\nStudio\r\nthird\r\n", false, nullptr },
        { id + "\n", false, nullptr },
        { id, false, nullptr },
        { id.substr(1) + "\nStudio", false, nullptr },
        { id + "0\nStudio", false, nullptr },
        { std::string(32, '0') + "\nStudio", false, nullptr },
        { local + "\nStudio", false, nullptr },
        { "0123456789abcdef0123456789ABCDEG\nStudio", false, nullptr },
        { " " + id.substr(1) + "\nStudio", false, nullptr },
        { id + "\nStu" + std::string(1, '\0') + "dio", false, nullptr },
        { "", false, nullptr },
    };
    for (const Case& c : cases) {
        Remote::ClientHello hello;
        // The length is passed along with the pointer, so the case with a zero byte inside the
        // name reaches the reader whole instead of ending at "Stu".
        EXPECT_EQ(Remote::readClientHello(c.text.data(), c.text.size(), hello), c.taken) << c.text;
        if (c.taken && c.name) {
            EXPECT_EQ(hello.name, c.name) << c.text;
            EXPECT_EQ(hexOf(hello.nodeID), "0123456789ABCDEF0123456789ABCDEF");
        }
    }
}

TEST_F(RemoteCallMessages, ServerHelloNamesTheLocalNode)
{
    // The name has to be set before the hello is made, since makeHello takes no node and fills in
    // the local node's values.
    localNode().setName("Stage Rack");
    auto hello = makeObject<FAttributes>();
    ASSERT_TRUE(Remote::makeHello(*hello));
    EXPECT_EQ(jsonOf(*hello), R"({"uid":")" + hexOf(localNode().getNodeID()) + R"(","name":"Stage Rack"})");
}

// Pins the whole written call record, with one argument for each kind of value: integer, float,
// text, text object, remote object and empty.
TEST_F(RemoteCallMessages, CallRecordHasTheClientsForms)
{
    auto argumentObject = RemoteTest::publishedObject("knob");
    auto typeInfo = makeObject<Remote::TypeInfo>();
    typeInfo->addInterface(Recorder::kInterface);
    // Gives the argument's reference an interface to list; without it there would be no entry in
    // "typeInfo" to check.
    argumentObject->getReference().setTypeInfo(typeInfo.get());

    // The target gets type info too, so its absence from the "Ref" part of the result shows that
    // the writer leaves it out.
    Remote::Reference target(CmUID(FUID(0x11111111, 0x22222222, 0x33333333, 0x44444444)),
        CmUID(FUID(0xAAAAAAAA, 0xBBBBBBBB, 0xCCCCCCCC, 0xDDDDDDDD)), "mixer", typeInfo.get());
    Remote::DispatchMessage message;
    message.setInterfaceID(Recorder::kInterface);
    message.setDispatchID(7);
    message.setFlags(Remote::DispatchMessage::kReplyWanted);
    // take() gives up this scope's hold on the variant. The second parameter marks an argument as
    // passed by reference: only the third one is true, which gives "RefArgs" [0,0,1,0,0,0].
    message.addArgument(makeObject<CmVariant>(std::int64_t { 3 }).take(), false);
    message.addArgument(makeObject<CmVariant>(2.5).take(), false);
    message.addArgument(makeObject<CmVariant>(u"w\u00e9", true).take(), true);
    // A CmString inside a variant is written as a plain JSON string, just like the text variant
    // before it, and not as a tagged object.
    auto text = makeObject<CmString>("plain");
    auto textValue = makeObject<CmVariant>();
    textValue->setObject(static_cast<CmObject*>(text.get()));
    message.addArgument(textValue.take(), false);
    auto objectValue = makeObject<CmVariant>();
    objectValue->setObject(static_cast<CmObject*>(argumentObject.get()));
    message.addArgument(objectValue.take(), false);
    message.addArgument(makeObject<CmVariant>().take(), false);

    // The 5 comes back as "Mid". "S" is the local node, although no sender was set on the message.
    // In the expected text, U+00E9 is the UTF-8 pair C3 A9; it sits in an ordinary literal of its
    // own because escapes are not interpreted in raw strings.
    IPtr<Remote::JSON::Attributes> record = Remote::makeCallRecord(5, target, message);
    ASSERT_TRUE(record);
    // The target's reference carries no type info; an object argument's does, with "CmUID" tags.
    EXPECT_EQ(jsonOf(*record),
        R"({"Mid":5,"S":")" + hexOf(localNode().getNodeID())
            + R"(","Ref":{"nodeID":"11111111222222223333333344444444","objectID":"AAAAAAAABBBBBBBBCCCCCCCCDDDDDDDD",)"
              R"("objectName":"mixer","_cID":"JSRef"},"Message":{"iid":{"GUID":")"
            + hexOf(Recorder::kInterface)
            + R"("},"dispatchID":7,"flags":1},"Args":[3,2.5,"w)"
              "\xC3\xA9"
              R"(","plain",)"
            + R"({"nodeID":")" + hexOf(localNode().getNodeID()) + R"(","objectID":")"
            + hexOf(argumentObject->getReference().getObjectID()) + R"(","objectName":"knob","typeInfo":[{"GUID":")"
            + hexOf(Recorder::kInterface) + R"(","_cID":"CmUID"}],"_cID":"JSRef"},null],"RefArgs":[0,0,1,0,0,0]})");
}

// Reads one call with seven arguments of different JSON types and checks what each becomes in the
// message.
TEST_F(RemoteCallMessages, CallArgumentsBecomeValuesTextsObjectsAndResolvedReferences)
{
    auto published = RemoteTest::publishedObject("fader");
    // The short reference form, without "_cID" or name: the two IDs are enough to find an object
    // published on the local node.
    const std::string reference = R"({"reference":{"nodeID":")" + hexOf(localNode().getNodeID()) + R"(","objectID":")"
        + hexOf(published->getReference().getObjectID()) + R"("}})";
    Remote::CallData call;
    // Only four "RefArgs" flags are given for seven arguments, which exercises the rule that
    // missing flags mean by value.
    ASSERT_TRUE(readCall(callJson("9", FUID(1, 2, 3, 4), FUID(5, 6, 7, 8), 3, 1,
                             R"([3,2.5,"t\u00e9xt",)" + reference + R"(,true,null,{"_cID":"CmUID","GUID":")"
                                 + hexOf(Recorder::kInterface) + R"("}])",
                             "[0,0,1,0]"),
        call));
    ASSERT_TRUE(call.message);
    Remote::DispatchMessage& message = *call.message;
    EXPECT_EQ(call.messageID, 9);
    EXPECT_EQ(call.targetNode, CmUID(FUID(1, 2, 3, 4)));
    EXPECT_EQ(call.targetObject, CmUID(FUID(5, 6, 7, 8)));
    EXPECT_EQ(message.getInterfaceID(), CmUID(Recorder::kInterface));
    EXPECT_EQ(message.getDispatchID(), 3);
    EXPECT_TRUE(message.isReplyWanted());
    ASSERT_EQ(message.countArguments(), 7);

    EXPECT_EQ(message.getArgument(0).getKind(), CmVariant::kInteger);
    EXPECT_EQ(message.getArgument(0).getInt(), 3);
    EXPECT_EQ(message.getArgument(1).getKind(), CmVariant::kFloat);
    EXPECT_EQ(message.getArgument(1).getFloat(), 2.5);
    auto* text = castObject<CmString>(message.getArgument(2).getObject());
    ASSERT_NE(text, nullptr);
    String copy(static_cast<const String&>(*text));
    EXPECT_EQ(std::u16string(copy.text16()), u"t\u00e9xt");
    // Compares pointers: a reference to a local object gives the published object itself, not a
    // proxy for it.
    EXPECT_EQ(message.getArgument(3).getObject(), static_cast<CmObject*>(published.get()));
    // JSON has types that CmVariant receives as integers here: true reads as 1, and the null after
    // it as 0.
    EXPECT_EQ(message.getArgument(4).getInt(), 1);
    EXPECT_EQ(message.getArgument(5).getInt(), 0);
    auto* id = castObject<CmUID>(message.getArgument(6).getObject());
    ASSERT_NE(id, nullptr);
    EXPECT_EQ(*id, CmUID(Recorder::kInterface));
    // Flags by position; the arguments without one go by value.
    const bool byReference[] = { false, false, true, false, false, false, false };
    for (std::int32_t index = 0; index < 7; ++index)
        EXPECT_EQ(message.isByReference(index), byReference[index]) << index;
}

TEST_F(RemoteCallMessages, TheSenderIsTheConnectionNotWhatTheCallClaims)
{
    Remote::CallData call;
    // The last argument puts the local node's ID into "S". The call is still readable, but the
    // claim must not win over the connection's ID, in the call data or in the message.
    ASSERT_TRUE(readCall(
        callJson("1", FUID(1, 2, 3, 4), FUID(5, 6, 7, 8), 0, 0, "", "", hexOf(localNode().getNodeID())), call));
    EXPECT_EQ(call.sender, peer);
    EXPECT_EQ(call.message->getSenderNodeID(), peer);
}

// A reference resolves by the node it names: an object of the sender becomes a proxy, an object of
// some other node becomes nothing.
TEST_F(RemoteCallMessages, AReferenceArgumentNamesOnlyOurObjectsAndTheSenders)
{
    const CmUID third = RemoteTest::newNodeID();
    for (const CmUID& node : { peer, third }) {
        Remote::CallData call;
        const std::string reference = R"([{"reference":{"nodeID":")" + hexOf(node) + R"(","objectID":")"
            + hexOf(RemoteTest::newNodeID()) + R"("}}])";
        // The call has to be readable for both nodes. A reference that does not resolve is no read
        // error; argument 0 is still there but holds no remote object.
        ASSERT_TRUE(readCall(callJson("1", FUID(1, 2, 3, 4), FUID(5, 6, 7, 8), 0, 0, reference), call));
        auto* proxy = castObject<Remote::Object>(call.message->getArgument(0).getObject());
        if (node == peer) {
            // The sender's object arrives as a proxy without interfaces (no "typeInfo" was sent).
            ASSERT_NE(proxy, nullptr);
            EXPECT_EQ(proxy->getReference().getNodeID(), peer);
            const Remote::TypeInfo* interfaces = proxy->getReference().getTypeInfo();
            EXPECT_TRUE(!interfaces || interfaces->countInterfaces() == 0);
        } else {
            EXPECT_EQ(proxy, nullptr) << "a third node's object must not resolve";
        }
    }
}

// A call with an odd "Mid" is still read, with 0 as its ID, so the method can run even if its
// reply cannot be matched. Replies are stricter: there, a "Mid" of 1.5 or "1" makes the record
// unreadable.
TEST_F(RemoteCallMessages, MessageIdsThatAreNoIntegerCountAsZero)
{
    struct Case {
        const char* mid;
        std::int32_t read;
    };
    // true is the exception and reads as 1. 1099511627776 is 2 to the power of 40, outside the
    // range of a 32-bit ID, and gives 0.
    for (const Case& c : { Case { "7", 7 }, Case { "-3", -3 }, Case { "7.5", 0 }, Case { R"("7")", 0 },
             Case { "true", 1 }, Case { "null", 0 }, Case { "1099511627776", 0 }, Case { "{}", 0 } }) {
        Remote::CallData call;
        ASSERT_TRUE(readCall(callJson(c.mid, FUID(1, 2, 3, 4), FUID(5, 6, 7, 8), 0, 0), call)) << c.mid;
        EXPECT_EQ(call.messageID, c.read) << c.mid;
    }
}

TEST_F(RemoteCallMessages, UnreadableCalls)
{
    // This and the next two strings are valid parts; each case below leaves one out or spoils it,
    // so the refusal has a single cause.
    const std::string ref
        = R"("Ref":{"nodeID":"01010101010101010101010101010101","objectID":"02020202020202020202020202020202"})";
    // Here "iid" is a bare string, while the writer makes a {"GUID": ...} object. The readable
    // call at the end of this test uses this same part, which shows that the bare form is
    // accepted.
    const std::string message
        = R"("Message":{"iid":")" + hexOf(Recorder::kInterface) + R"(","dispatchID":1,"flags":1})";
    const std::string sender = R"("S":"0123456789ABCDEF0123456789ABCDEF")";
    // The cases from "zz" on are: an interface ID that is not hex, a missing dispatch ID, missing
    // flags, an argument object with neither "_cID" nor "reference", a reference that is a number,
    // "Args" that is no list, and a CmUID whose GUID is bad. One bad argument refuses the whole
    // call.
    const std::string cases[] = {
        "{" + ref + "," + message + R"(,"Mid":1})", // no "S"
        R"({"S":"0123456789ABCDEF0123456789ABCDE","Mid":1,)" + ref + "," + message + "}", // 31 digits
        "{" + sender + "," + ref + "," + message + "}", // no "Mid"
        "{" + sender + R"(,"Mid":1,)" + message + "}", // no "Ref"
        "{" + sender + R"(,"Mid":1,"Ref":"x",)" + message + "}",
        "{" + sender + R"(,"Mid":1,)" + ref + "}", // no "Message"
        "{" + sender + R"(,"Mid":1,)" + ref + R"(,"Message":{"iid":"zz","dispatchID":1,"flags":1}})",
        "{" + sender + R"(,"Mid":1,)" + ref + R"(,"Message":{"iid":")" + hexOf(Recorder::kInterface)
            + R"(","flags":1}})",
        "{" + sender + R"(,"Mid":1,)" + ref + R"(,"Message":{"iid":")" + hexOf(Recorder::kInterface)
            + R"(","dispatchID":1}})",
        "{" + sender + R"(,"Mid":1,)" + ref + "," + message + R"(,"Args":[{"x":1}]})",
        "{" + sender + R"(,"Mid":1,)" + ref + "," + message + R"(,"Args":[{"reference":5}]})",
        "{" + sender + R"(,"Mid":1,)" + ref + "," + message + R"(,"Args":5})",
        "{" + sender + R"(,"Mid":1,)" + ref + "," + message + R"(,"Args":[{"_cID":"CmUID","GUID":"xyz"}]})",
    };
    for (const std::string& record : cases) {
        Remote::CallData call;
        // A marker that no record here contains: those with a "Mid" use 1, so any early write to
        // the call data would show.
        call.messageID = -77;
        EXPECT_FALSE(readCall(record, call)) << record;
        EXPECT_EQ(call.messageID, -77) << "an unreadable call leaves the call data alone";
    }
    // Bad IDs in "Ref" are no failure: they name nothing.
    Remote::CallData call;
    EXPECT_TRUE(readCall("{" + sender + R"(,"Mid":1,"Ref":{"nodeID":"x","objectID":1},)" + message + "}", call));
    EXPECT_FALSE(call.targetNode.isValid());
    EXPECT_FALSE(call.targetObject.isValid());
}

TEST_F(RemoteCallMessages, ClassTagsMakeOnlyAllowedValueClasses)
{
    // The probe is a class the registry can make: the refusal is the reader's, not the registry's.
    IPtr<FUnknown> control = ClassFactory::instance(true)->createByName("WebSocketProbe");
    // Proves that the name is registered. Making this object also raises the counter, so it is
    // released and the counter set to zero before the real check.
    ASSERT_TRUE(control);
    control = nullptr;
    Probe::s_made = 0;

    // Filled with the text form of the class ID, so the tag can be tried as an ID as well as by
    // name.
    char classId[FUID::kPlainTextSize] = {};
    FUID(kProbeClassId).toString(classId);
    // Besides the two Probe tags, the list holds names that occur in the format itself, such as
    // "JSRef", which is no permission to create an object as a call argument.
    for (const std::string& tag : { std::string("WebSocketProbe"), std::string(classId), std::string("X"),
             std::string("JSRef"), std::string("RemoteFactory"), std::string("FAttributes2"), std::string("") }) {
        Remote::CallData call;
        EXPECT_FALSE(
            readCall(callJson("1", FUID(1, 2, 3, 4), FUID(5, 6, 7, 8), 0, 0, R"([{"_cID":")" + tag + R"("}])"), call))
            << tag;
        // Tries the same tag directly, so the refusal is shown in createTaggedObject too and not
        // only on the way through a call.
        auto set = makeObject<FAttributes>();
        EXPECT_FALSE(Remote::createTaggedObject(tag.c_str(), *set)) << tag;
    }
    EXPECT_EQ(Probe::s_made.load(), 0);

    // The counterpart: an allowed class is made and takes its content from the attributes, a
    // CmString from "s".
    auto text = makeObject<FAttributes>();
    ASSERT_TRUE(text->setString("s", "made", true));
    IPtr<CmObject> made = Remote::createTaggedObject("CmString", *text);
    ASSERT_TRUE(made);
    auto* string = castObject<CmString>(made.get());
    ASSERT_NE(string, nullptr);
    String copy(static_cast<const String&>(*string));
    ASSERT_TRUE(copy.convertTo8Bit());
    EXPECT_STREQ(copy.text8(), "made");
}

TEST_F(RemoteCallMessages, ReferenceTypeInfoIsAllOrNothing)
{
    const std::string ids
        = R"("nodeID":"01010101010101010101010101010101","objectID":"02020202020202020202020202020202")";
    // Both interface IDs are well formed, so both are kept. The name comes from "objectName".
    IPtr<Remote::JSON::Attributes> good = parsed("{" + ids + R"(,"objectName":"n","typeInfo":[")"
        + hexOf(Recorder::kInterface) + R"(","FFFFFFFF000000000000000000000001"]})");
    Remote::ReferenceFields fields;
    ASSERT_TRUE(Remote::readReference(*good, fields));
    EXPECT_EQ(fields.name, "n");
    ASSERT_TRUE(fields.typeInfo);
    EXPECT_EQ(fields.typeInfo->countInterfaces(), 2);

    IPtr<Remote::JSON::Attributes> bad
        = parsed("{" + ids + R"(,"typeInfo":[")" + hexOf(Recorder::kInterface) + R"(","nope"]})");
    // The same fields object is used again and still holds two interfaces from the read before.
    // The reader has to clear them, and must not keep the one good ID in front of "nope". The read
    // itself succeeds.
    ASSERT_TRUE(Remote::readReference(*bad, fields));
    EXPECT_FALSE(fields.typeInfo);

    // Bad object or node IDs do fail here, unlike in the "Ref" of a call, where they only leave
    // the target IDs invalid.
    IPtr<Remote::JSON::Attributes> badId = parsed(R"({"nodeID":"01","objectID":"02020202020202020202020202020202"})");
    EXPECT_FALSE(Remote::readReference(*badId, fields));
}

TEST_F(RemoteCallMessages, RepliesTheServerWrites)
{
    auto published = RemoteTest::publishedObject("meter");
    struct Case {
        IPtr<CmVariant> value;
        std::string json;
    };
    auto objectValue = makeObject<CmVariant>();
    objectValue->setObject(static_cast<CmObject*>(published.get()));
    // 2.0 keeps its decimal part, so it stays a float in JSON. An empty value leaves "ReturnValue"
    // out, whereas an empty call argument is written as null.
    const Case cases[] = {
        { makeObject<CmVariant>(std::int64_t { -4 }), R"({"ReturnValue":-4,"Mid":12})" },
        { makeObject<CmVariant>(2.0), R"({"ReturnValue":2.0,"Mid":12})" },
        { makeObject<CmVariant>(u"ok", true), R"({"ReturnValue":"ok","Mid":12})" },
        { makeObject<CmVariant>(), R"({"Mid":12})" },
        // A returned remote object is its Reference form: IDs as "GUID" objects, "_cID" "Reference".
        { objectValue,
            R"({"ReturnValue":{"nodeID":{"GUID":")" + hexOf(localNode().getNodeID()) + R"("},"objectID":{"GUID":")"
                + hexOf(published->getReference().getObjectID())
                + R"("},"name":"meter","typeInfo":[],"_cID":"Reference"},"Mid":12})" },
    };
    for (const Case& c : cases) {
        IPtr<Remote::JSON::Attributes> reply = Remote::makeReplyRecord(12, *c.value);
        EXPECT_EQ(jsonOf(*reply), c.json);
    }
}

TEST_F(RemoteCallMessages, RepliesTheServerReads)
{
    auto published = RemoteTest::publishedObject("meter");
    // A reply names an object by tag, with the IDs next to "_cID", instead of the "reference"
    // wrapper used in call arguments.
    const std::string referenceTo = R"({"_cID":"Reference","nodeID":")" + hexOf(localNode().getNodeID())
        + R"(","objectID":")" + hexOf(published->getReference().getObjectID()) + R"("})";
    struct Case {
        std::string returnValue;
        std::uint16_t kind; // 0: no value
    };
    // true and null arrive as integers, as they do in calls. The last three values cannot be
    // converted, yet the reply stays readable without a value, so it can still be matched to its
    // call by "Mid".
    const Case cases[] = {
        { "7", CmVariant::kInteger },
        { "7.25", CmVariant::kFloat },
        { R"("seven")", CmVariant::kText16 },
        { "true", CmVariant::kInteger },
        { "null", CmVariant::kInteger },
        { referenceTo, CmVariant::kObject },
        { R"({"x":1})", 0 },
        { "[1,2]", 0 },
        { R"({"_cID":"WebSocketProbe"})", 0 },
    };
    // Other tests also make Probes; from here on, the count covers only the replies read below.
    Probe::s_made = 0;
    for (const Case& c : cases) {
        IPtr<Remote::JSON::Attributes> root = parsed(R"({"RP":{"Mid":3,"returnValue":)" + c.returnValue + "}}");
        Remote::ReplyData reply;
        ASSERT_TRUE(Remote::readReplyRecord(root->getAttributes("RP"), peer, reply)) << c.returnValue;
        EXPECT_EQ(reply.messageID, 3);
        if (c.kind == 0) {
            EXPECT_FALSE(reply.returnValue) << c.returnValue;
            continue;
        }
        ASSERT_TRUE(reply.returnValue) << c.returnValue;
        EXPECT_EQ(reply.returnValue->getKind(), c.kind) << c.returnValue;
    }
    EXPECT_EQ(Probe::s_made.load(), 0);

    // The table checks only the kind, so the reference is read once more to see that it leads to
    // the published object itself.
    IPtr<Remote::JSON::Attributes> root = parsed(R"({"RP":{"Mid":3,"returnValue":)" + referenceTo + "}}");
    Remote::ReplyData reply;
    ASSERT_TRUE(Remote::readReplyRecord(root->getAttributes("RP"), peer, reply));
    ASSERT_TRUE(reply.returnValue);
    EXPECT_EQ(reply.returnValue->getObject(), static_cast<CmObject*>(published.get()));

    // A reply without an integer "Mid" answers no known call and is refused. The last text has a
    // number where the record should be.
    for (const char* bad : { R"({"RP":{"returnValue":1}})", R"({"RP":{"Mid":1.5,"returnValue":1}})",
             R"({"RP":{"Mid":"1","returnValue":1}})", R"({"RP":5})" }) {
        IPtr<Remote::JSON::Attributes> badRoot = parsed(bad);
        EXPECT_FALSE(Remote::readReplyRecord(badRoot->getAttributes("RP"), peer, reply)) << bad;
    }
}

TEST(RemoteMessageCounter, CountsFromOne)
{
    // A new counter hands out 1 first, so its first number differs from the 0 that a call without
    // a usable "Mid" gets.
    Remote::MessageCounter counter;
    EXPECT_EQ(counter.next(), 1);
    EXPECT_EQ(counter.next(), 2);
    EXPECT_EQ(counter.next(), 3);
}
