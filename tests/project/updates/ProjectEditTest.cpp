/*
 * Exercises IProjectEdit from both sides of a remote call. One test asks a proxy made from a
 * client's reference for the interface and calls it while that client is not connected; another
 * shows that four kinds of this node's own objects neither hand the interface out nor accept its
 * messages. The last two put ClientEdit behind the dispatcher: a message built with call() goes to
 * invoke(), which compares the interface id, and dispatch() then checks index and argument count,
 * converts the arguments, runs the method and leaves its result in the message.
 */
#include "plugin/values/IValue2Impl.h"
#include "project/updates/RemoteValueUpdateHandlerImpl.h"
#include "project/updates/UpdateHandlerImpl.h"
#include "services/MainThreadPass.h"
#include "tests/project/support/ProjectTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ProjectTest;
using RemoteVUX::IProjectEdit;

namespace {

// What a client built with the same interfaces could serve: records the calls it receives.
class ClientEdit : public Remote::Object, public Remote::SkeletonOf<IProjectEdit> {
    DECLARE_FOBJECT_CLASS(ClientEdit, Remote::Object, "ClientEdit")
    DECLARE_FOBJECT_REFCOUNT(Remote::Object)

    std::int64_t request(std::int64_t code) override { return note("request", code); }
    void renameProject(RemoteVUX::IProject*, CmString* title) override { titleArrived = title != nullptr; }
    std::int64_t addObject(RemoteVUX::IProjectContext*, FUnknown*) override { return note("add", 0); }
    std::int64_t removeObject(RemoteVUX::IProjectContext*, FUnknown*) override { return note("remove", 0); }
    std::int64_t moveObject(RemoteVUX::IProjectContext*, RemoteVUX::IProjectContext*, FUnknown*) override
    {
        return note("move", 0);
    }
    std::int64_t changeObject(RemoteVUX::IProjectContext*, FUnknown*, std::int64_t value) override
    {
        // The value is handed back as the result, so a test can follow one number through both
        // conversions, into the call and out of it.
        return note("change", value);
    }
    FUnknown* findObject(RemoteVUX::IProject*, double, double) override
    {
        calls.push_back("find");
        // take() gives up the local pointer's reference without releasing it, so the reference
        // passes to the caller, who has to adopt or release it.
        return static_cast<CmObject*>(makeObject<CmString>("found").take());
    }
    std::int64_t placeObject(RemoteVUX::IProject*, FUnknown*, double, std::int64_t value) override
    {
        return note("place", value);
    }
    std::int64_t clearRange(RemoteVUX::IProject*, double, double) override { return note("clear", 0); }
    std::int64_t insertRange(RemoteVUX::IProject*, double, double, bool shift) override
    {
        shiftArrived = shift;
        return note("insert", 0);
    }

    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override
    {
        if (answerQuery<IProjectEdit>(this, iid, object))
            return kResultOk;
        return Remote::Object::queryInterface(iid, object);
    }
    Remote::DispatchResult invoke(Remote::DispatchMessage& message) override
    {
        // A method index has a meaning only within one interface: without this check, index 0 of
        // another interface would run request().
        if (!(message.getInterfaceID() == IProjectEdit::iid))
            return Remote::kDispatchNotHandled;
        return dispatch(message);
    }

    // Names of the methods in the order they ran. renameProject adds none; its only trace is
    // titleArrived.
    std::vector<std::string> calls;
    // Each rename overwrites this, so a test has to read it before it sends the next one.
    bool titleArrived = false;
    bool shiftArrived = false;

private:
    std::int64_t note(const char* name, std::int64_t value)
    {
        calls.push_back(name);
        return value;
    }
};

class ProjectEdit : public RemoteTest::FreshLocalNode {
protected:
    void TearDown() override
    {
        // Work left for the main thread is run before the base class takes its part of the fixture
        // down.
        Services::runMainThreadPass();
        RemoteTest::FreshLocalNode::TearDown();
    }
};

TEST_F(ProjectEdit, AReferenceListingTheInterfaceGivesAProxyThatAnswersIt)
{
    IPtr<Remote::ObjectStub> proxy = clientProxy(IProjectEdit::iid);
    ASSERT_TRUE(proxy);
    IPtr<IProjectEdit> edit = queryAs<IProjectEdit>(static_cast<CmObject*>(proxy.get()));
    ASSERT_TRUE(edit);
    EXPECT_NE(dynamic_cast<RemoteVUX::IProjectEditStub*>(edit.get()), nullptr);
    // The client's node is not connected: the calls fail, and give 0 or null.
    EXPECT_EQ(edit->request(5), 0);
    // adopt() takes over the reference findObject gives its caller; here the failed call gives
    // null, which leaves the pointer empty.
    IPtr<FUnknown> found = adopt(edit->findObject(nullptr, 0.0, 1.0));
    EXPECT_FALSE(found);
}

TEST_F(ProjectEdit, ThisNodesObjectsDoNotServeIt)
{
    HostRef<HostProjectObject> host = hostObject();
    IPtr<RemoteVUX::IProjectObjectImpl> projectObject = RemoteVUX::IProjectObjectImpl::createAdapter(host.get());
    ASSERT_TRUE(projectObject);
    auto updateHandler = makeObject<RemoteVUX::UpdateHandlerImpl>();
    auto valueHandler = makeObject<RemoteVUX::RemoteValueUpdateHandlerImpl>();
    auto value = makeObject<RemoteVUX::IValue2Impl>(static_cast<FUnknown*>(nullptr));
    const struct {
        const char* name;
        Remote::Object* object;
    } objects[] = {
        { "project object", projectObject.get() },
        { "update handler", updateHandler.get() },
        { "value update handler", valueHandler.get() },
        { "value", value.get() },
    };
    for (const auto& entry : objects) {
        SCOPED_TRACE(entry.name);
        // Index 0 takes exactly one argument, so this message is well formed for IProjectEdit and
        // a refusal can only come from the interface id, not from the argument count.
        auto message = call(IProjectEdit::iid, 0, { number(1) });
        EXPECT_EQ(entry.object->invoke(*message), Remote::kDispatchNotHandled);
        EXPECT_FALSE(queryAs<IProjectEdit>(static_cast<CmObject*>(entry.object)));
    }
}

TEST_F(ProjectEdit, TheDispatcherNeedsTheListedArgumentCounts)
{
    auto edit = makeObject<ClientEdit>();
    // Indexed by method number, in the order the interface's methods stand in ClientEdit: request
    // is 0 with one argument, renameProject 1 with two, up to insertRange, 9, with four. A method
    // added or moved in the interface needs the same change here.
    const std::int32_t counts[] = { 1, 2, 2, 2, 3, 3, 3, 4, 3, 4 };
    for (std::int32_t method = 0; method < 10; ++method) {
        SCOPED_TRACE(method);
        // One too few and one too many: request is tried with 0 and 2 arguments, insertRange with
        // 3 and 5.
        for (const std::int32_t given : { counts[method] - 1, counts[method] + 1 }) {
            std::vector<IPtr<CmVariant>> arguments;
            for (std::int32_t index = 0; index < given; ++index)
                arguments.push_back(number(2));
            auto message = call(IProjectEdit::iid, method, arguments);
            EXPECT_EQ(edit->invoke(*message), Remote::kDispatchWrongArguments);
        }
    }
    EXPECT_TRUE(edit->calls.empty());
    // The indexes run from 0 to 9, so 10 is the first one past the end; it is reported as not
    // handled rather than as a wrong count.
    auto unknown = call(IProjectEdit::iid, 10, { number(1) });
    EXPECT_EQ(edit->invoke(*unknown), Remote::kDispatchNotHandled);
}

TEST_F(ProjectEdit, TheDispatcherConvertsItsArguments)
{
    auto edit = makeObject<ClientEdit>();
    // A number stands where the title belongs. The call still succeeds, so a wrong type is no
    // dispatch error, unlike a wrong count.
    auto renamed = call(IProjectEdit::iid, 1, { none(), number(3) });
    ASSERT_EQ(edit->invoke(*renamed), Remote::kDispatchOk);
    EXPECT_FALSE(edit->titleArrived) << "anything but a text arrives as null";
    auto titled = call(IProjectEdit::iid, 1, { none(), text("New title") });
    ASSERT_EQ(edit->invoke(*titled), Remote::kDispatchOk);
    EXPECT_TRUE(edit->titleArrived);

    // 2 rather than 1, so a conversion that compared with 1 would be noticed.
    auto inserted = call(IProjectEdit::iid, 9, { none(), real(0.0), real(1.0), number(2) });
    ASSERT_EQ(edit->invoke(*inserted), Remote::kDispatchOk);
    EXPECT_TRUE(edit->shiftArrived) << "a non-zero int is true";

    auto changed = call(IProjectEdit::iid, 5, { none(), none(), number(42) });
    ASSERT_EQ(edit->invoke(*changed), Remote::kDispatchOk);
    ASSERT_NE(changed->peekReturnValue(), nullptr);
    EXPECT_EQ(changed->peekReturnValue()->getInt(), 42);

    auto found = call(IProjectEdit::iid, 6, { none(), real(0.0), real(1.0) });
    ASSERT_EQ(edit->invoke(*found), Remote::kDispatchOk);
    EXPECT_EQ(textOf(*found), "found");
}

} // namespace
