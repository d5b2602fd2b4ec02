/*
 * Builds attribute trees by hand and compares the text the JSON writer makes of them, character by
 * character. Small helpers turn a tree or a single double into a string, and a fake socket client
 * records what the sending functions pass on. The tests move from plain members and number layout
 * to lists, tagged objects, remote references and envelopes, then to trees that have to be
 * refused. The last two send written text through the reader and expect the same values back.
 */
#include "remote/json/JsonWriter.h"

#include "attributes/FAttributes.h"
#include "core/text/AttributeVariant.h"
#include "core/text/String.h"
#include "net/websocket/Client.h"
#include "objects/CmArray.h"
#include "objects/CmString.h"
#include "objects/CmUID.h"
#include "objects/CmVariant.h"
#include "objects/Ownership.h"
#include "remote/json/JSRef.h"
#include "remote/json/JsonReader.h"
#include "remote/objects/Object.h"
#include "remote/objects/TypeInfo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

const CmUID kNode(0x11111111, 0x22222222, 0x33333333, 0x44444444);
const CmUID kObject(0xA1A2A3A4, 0xB1B2B3B4, 0xC1C2C3C4, 0xD1D2D3D4);
const CmUID kInterface1(0x01020304, 0x05060708, 0x090A0B0C, 0x0D0E0F10);
const CmUID kInterface2(0xF1F2F3F4, 0xE1E2E3E4, 0xD1D2D3D4, 0xC1C2C3C4);

// An identifier is written as its four words in order, each as eight upper-case hex digits without
// separators.
constexpr const char* kNodeText = "11111111222222223333333344444444";
constexpr const char* kObjectText = "A1A2A3A4B1B2B3B4C1C2C3C4D1D2D3D4";

// The result is copied into a std::string because text is destroyed on return.
std::string jsonOf(FAttributes& attributes)
{
    String text;
    EXPECT_TRUE(Remote::JSON::writeObject(attributes, text));
    return text.text8();
}

std::string jsonOfDouble(double value)
{
    auto attributes = makeObject<FAttributes>();
    EXPECT_TRUE(attributes->setFloat("d", value));
    return jsonOf(*attributes);
}

// The order of the two calls is the order of the array in the expected type info text below.
IPtr<Remote::TypeInfo> twoInterfaces()
{
    auto typeInfo = makeObject<Remote::TypeInfo>();
    typeInfo->addInterface(kInterface1);
    typeInfo->addInterface(kInterface2);
    return typeInfo;
}

const std::string kTypeInfoJson = std::string(R"([{"GUID":"0102030405060708090A0B0C0D0E0F10","_cID":"CmUID"},)")
    + R"({"GUID":"F1F2F3F4E1E2E3E4D1D2D3D4C1C2C3C4","_cID":"CmUID"}])";

// Stands in for a connection and keeps the texts in sending order. The reference count is a
// constant 1, so the client never deletes itself and can live on the stack of a test.
class RecordingClient : public HTTP::WebSocket::Client {
public:
    ResultCode queryInterface(const TUID&, void** object) override
    {
        *object = nullptr;
        return kNoInterface;
    }
    std::uint32_t addRef() override { return 1; }
    std::uint32_t release() override { return 1; }
    const char* getPeerAddress() const override { return "127.0.0.1"; }
    std::uint16_t getPeerPort() const override { return 0; }
    const char* getPath() const override { return "/"; }
    const char* getProtocol() const override { return ""; }
    const char* getExtensions() const override { return ""; }
    std::int32_t sendText(const char* text) override
    {
        // Copied, because the pointer belongs to the caller and need not stay valid after the
        // call.
        sent.emplace_back(text);
        return 0;
    }
    std::int32_t sendData(const void*, std::int32_t) override { return 0; }
    std::int32_t close() override { return 0; }
    IPtr<FUnknown> getAttribute(const char*) const override { return {}; }
    std::int32_t setAttribute(const char*, FUnknown*) override { return 1; }
    std::vector<std::string> sent;
};

} // namespace

TEST(RemoteJsonWriter, MembersInInsertionOrderWithoutSpaces)
{
    auto attributes = makeObject<FAttributes>();
    EXPECT_TRUE(attributes->setInt("i", 5));
    EXPECT_TRUE(attributes->setFloat("d", 0.5));
    EXPECT_TRUE(attributes->setString("s", "abc", true));
    auto nested = makeObject<FAttributes>();
    EXPECT_TRUE(nested->setWideString("w", u"x\"y\\z\n\x01/", true));
    // Taking the pointer out of nested and adopting it hands over the one reference, so nested
    // must not be used afterwards.
    EXPECT_TRUE(attributes->setObject("n", nested.take(), Ownership::Adopt));
    EXPECT_TRUE(attributes->setInt("neg", -12));
    EXPECT_EQ(jsonOf(*attributes), R"({"i":5,"d":0.5,"s":"abc","n":{"w":"x\"y\\z\n\u0001/"},"neg":-12})");
}

TEST(RemoteJsonWriter, DoublesUseShortestDigitsAndTheFixedLayout)
{
    struct Case {
        double value;
        const char* json;
    };
    // Whole values keep a ".0", which lets the reader tell them from integers. The fixed layout
    // reaches up to 1e20 and exponents begin at 1e21; on the small side 0.000123 is fixed and
    // 1.25e-7 is not. Negative zero loses its sign, and NaN and the infinities, which JSON cannot
    // express, become null.
    const Case cases[] = {
        { 3.0, R"({"d":3.0})" },
        { 1234.5, R"({"d":1234.5})" },
        { 0.000123, R"({"d":0.000123})" },
        { 1e20, R"({"d":100000000000000000000.0})" },
        { 1e21, R"({"d":1e21})" },
        { 1e30, R"({"d":1e30})" },
        { 1.25e-7, R"({"d":1.25e-7})" },
        { -2.5, R"({"d":-2.5})" },
        { 0.1, R"({"d":0.1})" },
        { 0.0, R"({"d":0.0})" },
        { -0.0, R"({"d":0.0})" },
        { std::numeric_limits<double>::quiet_NaN(), R"({"d":null})" },
        { std::numeric_limits<double>::infinity(), R"({"d":null})" },
        { -std::numeric_limits<double>::infinity(), R"({"d":null})" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(jsonOfDouble(c.value), c.json) << c.value;
}

TEST(RemoteJsonWriter, ListsBecomeArraysAndBytesAreLeftOut)
{
    auto attributes = makeObject<FAttributes>();
    EXPECT_TRUE(attributes->setInt("before", 1));
    const char bytes[] = { 1, 2, 3 };
    // Storing the bytes succeeds, yet the expected text has no member for them, not even a null.
    ASSERT_EQ(attributes->setBinary("bytes", bytes, sizeof bytes, true), kResultOk);
    // Appending again under the same name extends one list, which is written as one array with
    // each variant replaced by its value.
    ASSERT_TRUE(attributes->appendObject("list", makeObject<CmVariant>(std::int64_t { 7 }).take(), true));
    ASSERT_TRUE(attributes->appendObject("list", makeObject<CmVariant>(u"t", true).take(), true));
    auto element = makeObject<FAttributes>();
    EXPECT_TRUE(element->setInt("e", 1));
    // The casts go through CmObject to pick a definite FUnknown base and the variant constructor
    // for objects. Element is not taken here, so the test keeps its own reference until it ends.
    ASSERT_TRUE(attributes->appendObject(
        "list", makeObject<CmVariant>(static_cast<FUnknown*>(static_cast<CmObject*>(element.get()))).take(), true));
    EXPECT_EQ(jsonOf(*attributes), R"({"before":1,"list":[7,"t",{"e":1}]})");
    // Writing twice gives the same text: the list is read from its start each time.
    EXPECT_EQ(jsonOf(*attributes), R"({"before":1,"list":[7,"t",{"e":1}]})");
}

TEST(RemoteJsonWriter, ObjectsAreWrittenAsTheirAttributesWithClassTag)
{
    auto attributes = makeObject<FAttributes>();
    auto id = makeObject<CmUID>(kInterface1);
    EXPECT_TRUE(attributes->setObject("id", id.get(), Ownership::Share));
    auto array = makeObject<CmArray>();
    // Set before anything is added, because the elements are passed as released pointers and the
    // array has to take them over.
    array->setOwnership(Ownership::Adopt);
    ASSERT_TRUE(array->add(makeObject<CmVariant>(2.5).take()));
    ASSERT_TRUE(array->add(makeObject<CmUID>(kInterface2).take()));
    EXPECT_TRUE(attributes->setObject("array", array.get(), Ownership::Share));
    auto empty = makeObject<CmVariant>();
    EXPECT_TRUE(attributes->setObject("emptyVariant", empty.get(), Ownership::Share));
    // Objects carry their class name in a last member, _cID, while variants are transparent: 2.5
    // appears bare in the array, and a variant without a value becomes null.
    EXPECT_EQ(jsonOf(*attributes),
        R"({"id":{"GUID":"0102030405060708090A0B0C0D0E0F10","_cID":"CmUID"},)"
        R"("array":[2.5,{"GUID":"F1F2F3F4E1E2E3E4D1D2D3D4C1C2C3C4","_cID":"CmUID"}],)"
        R"("emptyVariant":null})");
}

TEST(RemoteJsonWriter, RemoteObjectsAndJSRefsEndWithTheJSRefTag)
{
    auto object = makeObject<Remote::Object>("Mixer");
    // The setters work on the reference inside the object, and the same reference is later copied
    // into the JSRef, so both must give the same text.
    object->getReference().setNodeID(kNode);
    object->getReference().setObjectID(kObject);
    object->getReference().setTypeInfo(twoInterfaces().get());
    // Members come in a fixed order, with the tag last: JSRef, not the class name of the object
    // that was stored.
    const std::string expected = std::string(R"({"o":{"nodeID":")") + kNodeText + R"(","objectID":")" + kObjectText
        + R"(","objectName":"Mixer","typeInfo":)" + kTypeInfoJson + R"(,"_cID":"JSRef"}})";

    auto attributes = makeObject<FAttributes>();
    EXPECT_TRUE(attributes->setObject("o", object.get(), Ownership::Share));
    EXPECT_EQ(jsonOf(*attributes), expected);

    // A JSRef as a value is written the same way, tagged once.
    auto asValue = makeObject<FAttributes>();
    auto jsRef = makeObject<Remote::JSRef>(object->getReference());
    EXPECT_TRUE(asValue->setObject("o", jsRef.get(), Ownership::Share));
    EXPECT_EQ(jsonOf(*asValue), expected);

    // Without a name and type info, those members are left out.
    auto bare = makeObject<FAttributes>();
    auto bareRef = makeObject<Remote::JSRef>(kNode, kObject, nullptr, nullptr);
    EXPECT_TRUE(bare->setObject("o", bareRef.get(), Ownership::Share));
    EXPECT_EQ(jsonOf(*bare),
        std::string(R"({"o":{"nodeID":")") + kNodeText + R"(","objectID":")" + kObjectText + R"(","_cID":"JSRef"}})");
}

TEST(RemoteJsonWriter, EnvelopesAndBatchesWrapTheObjects)
{
    auto first = makeObject<FAttributes>();
    EXPECT_TRUE(first->setInt("Mid", 1));
    auto second = makeObject<FAttributes>();
    EXPECT_TRUE(second->setInt("Mid", 2));

    String text;
    ASSERT_TRUE(Remote::JSON::writeEnvelope(*first, "RP", text));
    EXPECT_STREQ(text.text8(), R"({"RP":{"Mid":1}})");
    // The same string is used again: its earlier content is replaced, not appended to.
    ASSERT_TRUE(Remote::JSON::writeBatch({ first, second }, "RCs", text));
    EXPECT_STREQ(text.text8(), R"({"RCs":[{"Mid":1},{"Mid":2}]})");

    RecordingClient client;
    // With a client that returns 0 for each text, the single sends return 0, while the batch of
    // one returns 1. An empty batch returns 0 and sends nothing, so three texts are recorded for
    // four calls.
    EXPECT_EQ(Remote::JSON::sendCall(*first, client), 0);
    EXPECT_EQ(Remote::JSON::sendReplies({ second }, client), 1);
    EXPECT_EQ(Remote::JSON::sendCalls({}, client), 0);
    EXPECT_EQ(Remote::JSON::sendObject(*second, client), 0);
    EXPECT_EQ(
        client.sent, (std::vector<std::string> { R"({"RC":{"Mid":1}})", R"({"RPs":[{"Mid":2}]})", R"({"Mid":2})" }));
}

TEST(RemoteJsonWriter, CyclicOrTooDeepTreesAreNotWritten)
{
    auto outer = makeObject<FAttributes>();
    FAttributes* current = outer.get();
    for (int level = 0; level < 70; ++level) {
        auto next = makeObject<FAttributes>();
        // The plain pointer is fetched before take empties next. It stays usable because the
        // parent set has adopted the object.
        FAttributes* raw = next.get();
        EXPECT_TRUE(current->setObject("a", next.take(), Ownership::Adopt));
        current = raw;
    }
    String text;
    // A chain of 70 nested sets is beyond what the writer accepts. The failed write leaves the
    // text empty rather than cut off in the middle.
    EXPECT_FALSE(Remote::JSON::writeObject(*outer, text));
    EXPECT_STREQ(text.text8(), "");

    auto cyclic = makeObject<FAttributes>();
    // Stored without ownership, since a counted reference to itself would keep the set alive for
    // good. The writer has to stop at its depth limit or it would follow the member endlessly.
    EXPECT_TRUE(cyclic->setObject("self", cyclic.get(), Ownership::None));
    EXPECT_FALSE(Remote::JSON::writeObject(*cyclic, text));
    // Removed before the set is destroyed, so that it no longer holds a pointer to itself at that
    // moment.
    cyclic->remove("self");
}

TEST(RemoteJsonCodec, WrittenTextReadsBackToTheSameValues)
{
    auto attributes = makeObject<FAttributes>();
    EXPECT_TRUE(attributes->setInt("i", -3));
    EXPECT_TRUE(attributes->setFloat("d", 2.0));
    EXPECT_TRUE(attributes->setWideString("w", u"\u00e9\u4e2d", true));
    ASSERT_TRUE(attributes->appendObject("l", makeObject<CmVariant>(std::int64_t { 9 }).take(), true));
    const std::string json = jsonOf(*attributes);
    EXPECT_EQ(json, "{\"i\":-3,\"d\":2.0,\"w\":\"\xC3\xA9\xE4\xB8\xAD\",\"l\":[9]}");

    Remote::JSON::AttributesHandler handler;
    ASSERT_TRUE(Remote::JSON::parse(handler, json.c_str(), json.size(), 0).ok);
    IPtr<Remote::JSON::Attributes> read = handler.takeRoot();
    ASSERT_TRUE(read);
    EXPECT_EQ(read->getIntValue("i"), -3);
    AttributeVariant d;
    ASSERT_EQ(read->getValue("d", d), kResultOk);
    // The kind survives because 2.0 was written with its fraction; a bare 2 would come back as an
    // integer.
    EXPECT_EQ(d.getKind(), AttributeVariant::kFloat);
    EXPECT_EQ(std::u16string(read->getWideString("w")), u"\u00e9\u4e2d");
    EXPECT_EQ(read->getListCount("l"), 1);
    // Writing the parsed tree again must give the identical text, which also covers member order
    // and the list element.
    EXPECT_EQ(jsonOf(*read), json);
}

TEST(RemoteJsonCodec, WrittenDoublesReadBackExactly)
{
    // Includes the smallest subnormal, the smallest normal and the largest finite double, and
    // values that need 16 or 17 digits. The compiler already rounds 9007199254740993, which is
    // 2^53 + 1, to a neighbouring double, and that rounded value is what has to survive.
    const double values[] = { -1.8446742036854778, 0.1, 1.0 / 3.0, 1e21, 1e-7, 123456789.123456789, 5e-324,
        2.2250738585072014e-308, 1.7976931348623157e308, -9007199254740993.0, 0.30000000000000004 };
    for (const double value : values) {
        const std::string json = jsonOfDouble(value);
        Remote::JSON::AttributesHandler handler;
        ASSERT_TRUE(Remote::JSON::parse(handler, json.c_str(), json.size(), 0).ok) << json;
        IPtr<Remote::JSON::Attributes> read = handler.takeRoot();
        ASSERT_TRUE(read) << json;
        double back = 0;
        ASSERT_TRUE(read->getFloat("d", back)) << json;
        // Compared with exact equality, because EXPECT_DOUBLE_EQ would accept a result a few units
        // in the last place away.
        EXPECT_EQ(back, value) << json;
    }
}
