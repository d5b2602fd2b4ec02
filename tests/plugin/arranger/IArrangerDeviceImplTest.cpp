// The arranger adapter's methods, dispatch and host registrations, against a fake host arranger.
#include "plugin/arranger/IArrangerDeviceImpl.h"
#include "objects/CmString.h"
#include "objects/CmVariant.h"
#include "plugin/arranger/IArrangerSlaveImpl.h"
#include "remote/dispatch/DispatchMessage.h"
#include "tests/plugin/arranger/ArrangerFakes.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using namespace ArrangerTest;
using RemoteVUX::IArrangerDevice;
using RemoteVUX::IArrangerDeviceImpl;

struct Answer {
    Remote::DispatchResult result;
    // At most one of number and text is set; both stay empty when the call left no return value.
    std::optional<std::int64_t> number;
    std::optional<std::u16string> text;
};

// Runs method index with integer arguments on the adapter as a client's call would.
Answer call(IArrangerDeviceImpl& adapter, std::int32_t index, const std::vector<std::int64_t>& arguments = {},
    const FUID& iid = IArrangerDevice::iid)
{
    // The call goes through a message and invoke() rather than straight to the method, so the
    // checks of interface, index and argument count are tested along with it.
    auto message = makeObject<Remote::DispatchMessage>();
    message->setInterfaceID(iid);
    message->setDispatchID(index);
    message->setFlags(Remote::DispatchMessage::kReplyWanted);
    for (const std::int64_t argument : arguments) {
        auto value = makeObject<CmVariant>();
        value->setInt(argument);
        message->addArgument(value.take(), false);
    }
    // invoke() has to run before the return value is looked at, since it is what puts the value
    // into the message.
    Answer answer { adapter.invoke(*message), std::nullopt, std::nullopt };
    if (const CmVariant* value = message->peekReturnValue()) {
        if (auto* text = castObject<CmString>(value->getObject())) {
            // A string without units becomes an empty text, which still differs from no text at
            // all: a refused index must answer u"", not nothing.
            const char16_t* units = text->text16();
            answer.text = units ? std::u16string(units) : std::u16string();
        } else {
            answer.number = value->getInt();
        }
    }
    return answer;
}

class ArrangerDevice : public ::testing::Test {
protected:
    void SetUp() override
    {
        // No number occurs twice, so a mix-up of first and second or of two sections shows. The
        // largest unsigned 32-bit number is there to catch a sign error on the way to the 64-bit
        // answer.
        host.arranger().sections = { { u"Intro", 1, 2 }, { u"Verse", 3, 4 }, { u"Chorus", 4294967295u, 7 } };
    }
    // adopt() takes over the reference that new created instead of adding one, so the adapter is
    // destroyed when the last IPtr to it goes.
    IPtr<IArrangerDeviceImpl> make() { return adopt(new IArrangerDeviceImpl(&host)); }

    // A member of the fixture, so it outlives the adapters made inside a test, which still need
    // the update handler when they go.
    ArrangerHost host;
};

TEST_F(ArrangerDevice, MethodsAnswerTheHostOrTheEmptyResultOfTheTable)
{
    struct Case {
        bool withArranger;
        std::int32_t index;
        std::vector<std::int64_t> arguments;
        std::optional<std::int64_t> number;
        std::optional<std::u16string> text;
    };
    // An empty number or text means that the answer must not have one. In the row for method 9 the
    // argument 5 comes back as 10, because the fake's selectEntry doubles it. Methods 6, 8 and 10
    // with an arranger are left to the next test, as they go through the named values.
    const std::vector<Case> cases {
        { true, 0, {}, 3, {} },
        { true, 1, { 2 }, {}, u"Chorus" },
        { true, 2, { 2 }, 4294967295LL, {} }, // unsigned, not -1
        { true, 3, { 2 }, 7, {} },
        { true, 1, { 9 }, {}, u"" }, // refused index
        { true, 2, { 9 }, 0, {} },
        { true, 3, { 9 }, -1, {} },
        { true, 3, { -1 }, -1, {} },
        { true, 4, {}, 11, {} },
        { true, 5, {}, 12, {} },
        { true, 7, {}, 1, {} },
        { true, 9, { 5 }, 10, {} },
        { false, 0, {}, 0, {} },
        { false, 1, { 0 }, {}, u"" },
        { false, 2, { 0 }, 0, {} },
        { false, 3, { 0 }, -1, {} },
        { false, 4, {}, 0, {} },
        { false, 5, {}, 0, {} },
        { false, 6, {}, 0, {} },
        { false, 7, {}, 0, {} },
        { false, 8, { 1 }, 1, {} },
        { false, 9, { 1 }, 1, {} },
        { false, 10, { 1 }, 1, {} },
    };
    for (const Case& test : cases) {
        // Set before make(), because the adapter already asks for the arranger while it is being
        // built; hence a new adapter for each row.
        host.offersArranger = test.withArranger;
        IPtr<IArrangerDeviceImpl> adapter = make();
        const Answer answer = call(*adapter, test.index, test.arguments);
        SCOPED_TRACE("method " + std::to_string(test.index) + (test.withArranger ? " with" : " without") + " arranger");
        EXPECT_EQ(answer.result, Remote::kDispatchOk);
        EXPECT_EQ(answer.number, test.number);
        EXPECT_EQ(answer.text, test.text);
    }
    // The fixture's one arranger serves all rows, so its count adds up: methods 1, 2 and 3 with
    // index 9 make 3, and passing on -1 as well would make 4.
    EXPECT_EQ(host.arranger().refused.load(), 3) << "index 9 reached the host once per method, -1 never";
}

TEST_F(ArrangerDevice, ValueMethodsLookTheValueUpAndSetIt)
{
    IPtr<IArrangerDeviceImpl> adapter = make();
    // A change by the host is not logged, which is why the log checked further down holds only the
    // client's setValue(5).
    host.arranger().value("playordergridmenu").hostSets(6.0f);
    EXPECT_EQ(call(*adapter, 6).number, 6);

    // Here 0 means that the value was set, and 1, as below, that there was none to set.
    EXPECT_EQ(call(*adapter, 8, { 1 }).number, 0);
    EXPECT_EQ(call(*adapter, 8, { 0 }).number, 0);
    EXPECT_EQ(
        host.arranger().value("playorderactivate").log(), (std::vector<std::string> { "setValue(1)", "setValue(0)" }));
    EXPECT_EQ(call(*adapter, 10, { 5 }).number, 0);
    EXPECT_EQ(host.arranger().value("playordergridmenu").log(), std::vector<std::string> { "setValue(5)" });

    // The adapter is not made anew: it has to look the value up at each call and cope when it is
    // no longer offered.
    host.arranger().offersValues = false;
    EXPECT_EQ(call(*adapter, 6).number, 0);
    EXPECT_EQ(call(*adapter, 8, { 1 }).number, 1);
    EXPECT_EQ(call(*adapter, 10, { 1 }).number, 1);
    EXPECT_EQ(host.arranger().value("playorderactivate").log().size(), 2U) << "nothing set without the value";
}

TEST_F(ArrangerDevice, DispatchChecksIndexArgumentsAndInterface)
{
    IPtr<IArrangerDeviceImpl> adapter = make();
    EXPECT_EQ(call(*adapter, 14).result, Remote::kDispatchNotHandled);
    EXPECT_EQ(call(*adapter, -1).result, Remote::kDispatchNotHandled);
    // Method 1 takes exactly one argument; here it gets none, and method 9 below gets one too
    // many.
    EXPECT_EQ(call(*adapter, 1).result, Remote::kDispatchWrongArguments);
    EXPECT_EQ(call(*adapter, 9, { 1, 2 }).result, Remote::kDispatchWrongArguments);
    EXPECT_EQ(call(*adapter, 0, { 1, 2 }).number, 3) << "extra arguments of a method without any are ignored";
    EXPECT_EQ(call(*adapter, 0, {}, RemoteVUX::IArrangerSlave::iid).result, Remote::kDispatchNotHandled);
    // The arranger's counter, not the answer, shows that the call arrived.
    call(*adapter, 11, { 1 });
    EXPECT_EQ(host.arranger().restarts.load(), 1);
}

TEST_F(ArrangerDevice, FollowsTheArrangerAndItsTwoValuesUntilItGoes)
{
    {
        // Lives in a block of its own so that its destructor runs before the registrations are
        // counted again. The 3 are the arranger itself and two of its values.
        IPtr<IArrangerDeviceImpl> adapter = make();
        EXPECT_EQ(host.updateHandler().registrationsOf(adapter.get()), 3U);
    }
    EXPECT_EQ(host.updateHandler().registrations(), 0U);

    host.offersUpdateHandler = false;
    IPtr<IArrangerDeviceImpl> adapter = make();
    EXPECT_EQ(host.updateHandler().registrations(), 0U);
    EXPECT_EQ(call(*adapter, 0).number, 3) << "methods work without change notices";
}

TEST_F(ArrangerDevice, WithoutArrangerNoSlaveIsRegistered)
{
    host.offersArranger = false;
    IPtr<IArrangerDeviceImpl> adapter = make();
    auto slave = makeObject<RecordingSlave>();
    adapter->addSlave(slave.get(), 0.0);
    EXPECT_EQ(adapter->countSlaves(), 0U);
    // Removing a slave that was never taken in and adding null must both pass without effect.
    adapter->removeSlave(slave.get());
    adapter->addSlave(nullptr, 0.0);
    EXPECT_EQ(adapter->countSlaves(), 0U);
    EXPECT_EQ(host.updateHandler().registrations(), 0U);
}

} // namespace

namespace {

// A slave written on the server-side base: records the codes it is told.
class CodeList final : public RemoteVUX::IArrangerSlaveImpl {
public:
    std::int32_t arrangerChanged(std::int32_t code) override
    {
        codes.push_back(code);
        return 0;
    }
    // Needs no lock, as callSlave() runs the slave on the test's own thread.
    std::vector<std::int32_t> codes;
};

Remote::DispatchResult callSlave(CodeList& slave, const FUID& iid, std::int32_t index, std::int32_t arguments)
{
    auto message = makeObject<Remote::DispatchMessage>();
    message->setInterfaceID(iid);
    message->setDispatchID(index);
    for (std::int32_t i = 0; i < arguments; ++i) {
        auto value = makeObject<CmVariant>();
        // Every argument is 5, so the recorded codes show whether the value came through
        // unchanged.
        value->setInt(5);
        message->addArgument(value.take(), false);
    }
    return slave.invoke(*message);
}

TEST(ArrangerSlave, TheServerSideBaseDispatchesOnlyItsOneMethod)
{
    auto slave = makeObject<CodeList>();
    EXPECT_EQ(callSlave(*slave, RemoteVUX::IArrangerSlave::iid, 0, 1), Remote::kDispatchOk);
    EXPECT_EQ(callSlave(*slave, RemoteVUX::IArrangerSlave::iid, 0, 0), Remote::kDispatchWrongArguments);
    EXPECT_EQ(callSlave(*slave, RemoteVUX::IArrangerSlave::iid, 0, 2), Remote::kDispatchWrongArguments);
    EXPECT_EQ(callSlave(*slave, RemoteVUX::IArrangerSlave::iid, 1, 1), Remote::kDispatchNotHandled);
    EXPECT_EQ(callSlave(*slave, IArrangerDevice::iid, 0, 1), Remote::kDispatchNotHandled);
    // A single 5 after five calls: the four refused ones never reached arrangerChanged.
    EXPECT_EQ(slave->codes, std::vector<std::int32_t> { 5 });
    // The query starts from the base class pointer, so the slave interface has to be found by its
    // id and not by a C++ conversion.
    IPtr<RemoteVUX::IArrangerSlave> answered = queryAs<RemoteVUX::IArrangerSlave>(static_cast<CmObject*>(slave.get()));
    EXPECT_TRUE(answered);
}

} // namespace
