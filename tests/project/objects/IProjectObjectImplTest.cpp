/*
 * Checks the adapter through which clients reach a host project object: its method table, its
 * defaults, and the adapters it makes for parents, children and iterators. Tests set fields on a
 * host stub, wrap it with createAdapter and send messages by interface and method index; the stub
 * counts its calls, which shows whether a request got through to it. Two rules recur: a context
 * argument counts only if it is a live adapter of this node, and the factory makes no adapter for
 * a project. Pointers read from a reply are plain ones, so the message must outlive them.
 */
#include "project/objects/IProjectObjectImpl.h"
#include "attributes/FAttributes.h"
#include "objects/CmArray.h"
#include "tests/project/support/ProjectTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

using namespace ProjectTest;
using Remote::DispatchMessage;
using RemoteVUX::IProjectContextImpl;
using RemoteVUX::IProjectObject;
using RemoteVUX::IProjectObjectImpl;

namespace {

class ProjectObjectAdapter : public RemoteTest::FreshLocalNode {
protected:
    // The adapter the factory makes for a host object; fails the test when it makes none.
    static IPtr<IProjectObjectImpl> adapterFor(HostProjectObject* host)
    {
        // A failed expectation does not stop the test, so a caller may still receive null after
        // the failure is recorded.
        IPtr<IProjectObjectImpl> adapter = IProjectObjectImpl::createAdapter(host);
        EXPECT_NE(adapter, nullptr);
        return adapter;
    }

    static Remote::DispatchResult run(IProjectObjectImpl& adapter, DispatchMessage& message)
    {
        return adapter.invoke(message);
    }
};

// An object of another program that answers IProjectContext but is none of this node's contexts.
class ForeignContext : public Remote::Object, public Remote::SkeletonOf<RemoteVUX::IProjectContext> {
    // Implements the same interface as the node's own contexts, so a check by interface alone
    // would accept it; PositionsNeedOneOfThisNodesContexts uses it to show that the adapter looks
    // further than that.
    DECLARE_FOBJECT_CLASS(ForeignContext, Remote::Object, "ForeignContext")
    DECLARE_FOBJECT_REFCOUNT(Remote::Object)

    RemoteVUX::IProjectContext* getContextFor(FUnknown*) override { return nullptr; }
    RemoteVUX::IProjectContext* getParentContext() override { return nullptr; }
    IProjectObject* getObject() override { return nullptr; }
    double toParentPosition(double position) override { return position; }
    double fromParentPosition(double position) override { return position; }
    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override
    {
        // The context interface is answered here first; other interfaces are left to the base
        // class.
        if (answerQuery<RemoteVUX::IProjectContext>(this, iid, object))
            return kResultOk;
        return Object::queryInterface(iid, object);
    }
};

} // namespace

// Sends one message per case and compares the dispatch result, and for handled calls the int
// result. It pins three things: the argument count is checked before the method runs, the argument
// types are not, and an unknown index or interface is reported as not handled.
TEST_F(ProjectObjectAdapter, DispatchAnswersByCountIndexAndInterface)
{
    HostRef<HostProjectObject> host = hostObject();
    host->kinds = { "audio" };
    IPtr<IProjectObjectImpl> adapter = adapterFor(host.get());
    auto context = IProjectContextImpl::create(hostContext(host.get(), 0.0).get());
    auto iterator = RemoteVUX::IProjectIteratorImpl::create(*adapter);
    // Taken after the adapters and the iterator are made, so that host calls made while building
    // them do not count.
    const std::int32_t callsBefore = host->callCount();
    struct Case {
        const char* what;
        FUID iid;
        std::int32_t method;
        std::vector<IPtr<CmVariant>> arguments;
        Remote::DispatchResult expected;
        std::int64_t result; // the int result when the call answers 0
    };
    std::vector<Case> cases;
    cases.push_back({ "setTitle, two arguments", IProjectObject::iid, 4, {}, Remote::kDispatchWrongArguments, 0 });
    cases.back().arguments = [] {
        std::vector<IPtr<CmVariant>> list;
        list.push_back(none());
        list.push_back(text("x"));
        return list;
    }();
    // setTitle answers 3 whatever its three arguments are, and the call count at the end shows
    // that the title never gets to the host.
    cases.push_back({ "setTitle, three of any type", IProjectObject::iid, 4, {}, Remote::kDispatchOk, 3 });
    cases.back().arguments = [] {
        std::vector<IPtr<CmVariant>> list;
        list.push_back(number(5));
        list.push_back(real(2.5));
        list.push_back(text("edit"));
        return list;
    }();
    cases.push_back({ "setTitle, three empty", IProjectObject::iid, 4, {}, Remote::kDispatchOk, 3 });
    cases.back().arguments = [] {
        std::vector<IPtr<CmVariant>> list;
        list.push_back(none());
        list.push_back(none());
        list.push_back(none());
        return list;
    }();
    cases.push_back({ "setColor with a real context", IProjectObject::iid, 24, {}, Remote::kDispatchOk, 3 });
    cases.back().arguments = [&] {
        std::vector<IPtr<CmVariant>> list;
        list.push_back(object(context.get()));
        list.push_back(text("#ff0000ff"));
        list.push_back(none());
        return list;
    }();
    // A kind that is not a text is answered with 0 without asking the host.
    cases.push_back({ "isOfKind with an int", IProjectObject::iid, 0, {}, Remote::kDispatchOk, 0 });
    cases.back().arguments = [] {
        std::vector<IPtr<CmVariant>> list;
        list.push_back(number(1));
        return list;
    }();
    cases.push_back({ "isOfKind with the host's kind", IProjectObject::iid, 0, {}, Remote::kDispatchOk, 1 });
    cases.back().arguments = [] {
        std::vector<IPtr<CmVariant>> list;
        list.push_back(text("audio"));
        return list;
    }();
    cases.push_back(
        { "isOfKind without its argument", IProjectObject::iid, 0, {}, Remote::kDispatchWrongArguments, 0 });
    // The methods run from 0 to 28, so 29 and -1 are the nearest indexes outside the table.
    cases.push_back({ "index 29", IProjectObject::iid, 29, {}, Remote::kDispatchNotHandled, 0 });
    cases.push_back({ "index -1", IProjectObject::iid, -1, {}, Remote::kDispatchNotHandled, 0 });
    cases.push_back(
        { "a playback object call", RemoteVUX::IPlaybackObject::iid, 2, {}, Remote::kDispatchNotHandled, 0 });
    cases.push_back(
        { "a playback iterator call", RemoteVUX::IPlaybackIterator::iid, 1, {}, Remote::kDispatchNotHandled, 0 });
    cases.push_back(
        { "a track call on a plain object", RemoteVUX::ITrack::iid, 1, {}, Remote::kDispatchNotHandled, 0 });

    for (Case& test : cases) {
        // The arguments are moved out of the case, which is why the loop variable is not const; a
        // case can be sent only once.
        IPtr<DispatchMessage> message = call(test.iid, test.method, std::move(test.arguments));
        EXPECT_EQ(adapter->invoke(*message), test.expected) << test.what;
        // A refused call has no result worth reading, so the value is compared only when the call
        // was handled.
        if (test.expected == Remote::kDispatchOk) {
            EXPECT_EQ(message->getReturnValue().getInt(), test.result) << test.what;
        }
    }

    // The playback interfaces reach no adapter of this node.
    Remote::Object* adapters[] = { adapter.get(), context.get(), iterator.get() };
    for (Remote::Object* target : adapters) {
        for (const FUID& playback : { RemoteVUX::IPlaybackObject::iid, RemoteVUX::IPlaybackIterator::iid }) {
            IPtr<DispatchMessage> message = call(playback, 0);
            EXPECT_EQ(target->invoke(*message), Remote::kDispatchNotHandled) << target->getClassName();
        }
    }
    // Only "isOfKind with the host's kind" adds a call. If a setter or a refused call began to
    // reach the host, this count would show it.
    EXPECT_EQ(host->callCount(), callsBefore + 1) << "only the kind test with a text reached the host";
}

TEST_F(ProjectObjectAdapter, TitleChildrenAndInfoNeedTheMainThread)
{
    // An adapter without a host object is enough, because the answer depends on interface and
    // method index alone.
    auto adapter = makeObject<IProjectObjectImpl>();
    for (std::int32_t method = 0; method < 29; ++method) {
        // Index 3 is the title, 26 the children and 28 the info. The same indexes on another
        // interface must not ask for the main thread.
        const bool main = method == 3 || method == 26 || method == 28;
        EXPECT_EQ(adapter->needsMainThread(IProjectObject::iid, method), main) << method;
        EXPECT_FALSE(adapter->needsMainThread(RemoteVUX::ITrack::iid, method)) << method;
    }
}

TEST_F(ProjectObjectAdapter, KindFromTheHostsKindTests)
{
    struct Case {
        std::set<std::string> kinds;
        const char* expected;
    };
    // The result is a base kind followed by a suffix. Where several base kinds match, one wins:
    // midi before audio, effect before sampler, and vca is reported as loudness. Either part may
    // be missing, so a bare track gives "|track", and with both track and part only the track
    // suffix is written.
    const Case cases[] = {
        { { "vca" }, "loudness" },
        { { "loudness", "vca" }, "loudness" },
        { { "midi", "audio" }, "midi" },
        { { "audio", "track" }, "audio|track" },
        { { "midi", "part" }, "midi|part" },
        { { "folder" }, "folder" },
        { { "track" }, "|track" },
        { { "track", "part" }, "|track" },
        { { "sampler", "effect" }, "effect" },
        { { "unknownKind" }, "" },
        { {}, "" },
    };
    for (const Case& test : cases) {
        HostRef<HostProjectObject> host = hostObject();
        host->kinds = test.kinds;
        IPtr<IProjectObjectImpl> adapter = adapterFor(host.get());
        IPtr<DispatchMessage> message = call(IProjectObject::iid, 25);
        ASSERT_EQ(adapter->invoke(*message), Remote::kDispatchOk);
        EXPECT_EQ(textOf(*message), test.expected) << "kinds: " << test.kinds.size();
    }
    // Null is kept apart from the empty text: empty means a host object that matches no known
    // kind, null means there is no host object.
    auto empty = makeObject<IProjectObjectImpl>();
    IPtr<DispatchMessage> message = call(IProjectObject::iid, 25);
    ASSERT_EQ(empty->invoke(*message), Remote::kDispatchOk);
    EXPECT_EQ(textOf(*message), "<null>") << "no host object: null";
}

TEST_F(ProjectObjectAdapter, ColourTextsHaveTwoDigitsPerChannel)
{
    struct Case {
        std::uint32_t colour;
        const char* expected;
    };
    // The host keeps alpha in the top byte, the text puts it last: 0x0A0B0C0D becomes 0b, 0c, 0d
    // and then 0a. An alpha of 0 is written as ff, so 0x00123456 is opaque, while an alpha of 1
    // stays 01.
    const Case cases[] = {
        { 0x00FFFFFF, "#ffffffff" },
        { 0x00000000, "#000000ff" },
        { 0x01000000, "#00000001" },
        { 0x0A0B0C0D, "#0b0c0d0a" },
        { 0x00123456, "#123456ff" },
        { 0xFFFF0000, "#ff0000ff" },
        { 0x80000080, "#00008080" },
    };
    for (const Case& test : cases) {
        HostRef<HostProjectObject> host = hostObject();
        host->colour = test.colour;
        IPtr<IProjectObjectImpl> adapter = adapterFor(host.get());
        // The temporary host context is released at the end of this statement; the adapter has to
        // hold its own reference for the comparison below to work.
        auto context = IProjectContextImpl::create(hostContext(host.get(), 0.0).get());
        IPtr<DispatchMessage> message = call(IProjectObject::iid, 23, [&] {
            std::vector<IPtr<CmVariant>> list;
            list.push_back(object(context.get()));
            return list;
        }());
        ASSERT_EQ(adapter->invoke(*message), Remote::kDispatchOk);
        EXPECT_EQ(textOf(*message), test.expected) << std::hex << test.colour;
        EXPECT_EQ(host->lastContext(), context->getHostContext()) << "the colour is asked in the context";
    }

    // No colour is set on this object. It must give null and not "#000000ff", which is the text
    // for a colour of 0.
    HostRef<HostProjectObject> plain = hostObject();
    IPtr<IProjectObjectImpl> adapter = adapterFor(plain.get());
    auto context = IProjectContextImpl::create(hostContext(plain.get(), 0.0).get());
    IPtr<DispatchMessage> message = call(IProjectObject::iid, 23, [&] {
        std::vector<IPtr<CmVariant>> list;
        list.push_back(object(context.get()));
        return list;
    }());
    ASSERT_EQ(adapter->invoke(*message), Remote::kDispatchOk);
    EXPECT_EQ(textOf(*message), "<null>") << "an object without colour";
}

TEST_F(ProjectObjectAdapter, PositionsNeedOneOfThisNodesContexts)
{
    HostRef<HostProjectObject> host = hostObject();
    // Three different values, so that an answer taken from the wrong field cannot match by chance.
    host->startPos = 10.0;
    host->duration = 4.0;
    host->dataOffset = 0.5;
    IPtr<IProjectObjectImpl> adapter = adapterFor(host.get());
    auto context = IProjectContextImpl::create(hostContext(host.get(), 100.0).get());
    // Its offset of 200 differs from the live context's 100: had it been accepted, the start would
    // be 210 instead of the default 1.
    auto withdrawn = IProjectContextImpl::create(hostContext(host.get(), 200.0).get());
    ASSERT_TRUE(withdrawn->withdraw());
    IPtr<Remote::ObjectStub> proxy = clientProxy(RemoteVUX::IProjectContext::iid);
    ASSERT_NE(proxy, nullptr);
    auto foreign = makeObject<ForeignContext>();
    // From here on this variable hides the text() helper of the same name.
    auto text = makeObject<CmString>("context");

    struct Case {
        const char* what;
        std::function<IPtr<CmVariant>()> context;
        double start, duration, end, offset;
    };
    // In the last case the offset of 100 is added to positions only: the start is 100 + 10 = 110
    // and the end 110 + 4 = 114, while duration 4 and data offset 0.5 pass unchanged. Every other
    // argument gives 1.0 for all four methods.
    const Case cases[] = {
        { "null context", [] { return none(); }, 1.0, 1.0, 1.0, 1.0 },
        { "a number", [] { return number(7); }, 1.0, 1.0, 1.0, 1.0 },
        { "a client's proxy", [&] { return object(proxy.get()); }, 1.0, 1.0, 1.0, 1.0 },
        { "a foreign context", [&] { return object(foreign.get()); }, 1.0, 1.0, 1.0, 1.0 },
        { "a text", [&] { return object(text.get()); }, 1.0, 1.0, 1.0, 1.0 },
        { "a withdrawn context", [&] { return object(withdrawn.get()); }, 1.0, 1.0, 1.0, 1.0 },
        { "this node's context", [&] { return object(context.get()); }, 110.0, 4.0, 114.0, 0.5 },
    };
    for (const Case& test : cases) {
        const std::int32_t callsBefore = host->callCount();
        // In this order: start, duration, end and data offset, matching the expected values below.
        const std::int32_t methods[] = { 13, 15, 17, 19 };
        const double expected[] = { test.start, test.duration, test.end, test.offset };
        for (int i = 0; i < 4; ++i) {
            IPtr<DispatchMessage> message = call(IProjectObject::iid, methods[i], [&] {
                std::vector<IPtr<CmVariant>> list;
                list.push_back(test.context());
                return list;
            }());
            ASSERT_EQ(adapter->invoke(*message), Remote::kDispatchOk) << test.what;
            EXPECT_EQ(message->getReturnValue().getKind(), CmVariant::kFloat) << test.what;
            EXPECT_DOUBLE_EQ(message->getReturnValue().getFloat(), expected[i])
                << test.what << " method " << methods[i];
        }
        // A start of 1.0 marks the cases with a refused context. For them the default has to be
        // given before the host is asked.
        if (test.start == 1.0) {
            EXPECT_EQ(host->callCount(), callsBefore) << test.what << ": the host was not called";
        }
    }

    // setSelected: the host's answer with a context, 1 without one.
    host->selectResult = 7;
    IPtr<DispatchMessage> selected = call(IProjectObject::iid, 6, [&] {
        std::vector<IPtr<CmVariant>> list;
        list.push_back(object(context.get()));
        list.push_back(number(1));
        return list;
    }());
    ASSERT_EQ(adapter->invoke(*selected), Remote::kDispatchOk);
    EXPECT_EQ(selected->getReturnValue().getInt(), 7);
    EXPECT_TRUE(host->selected);
    IPtr<DispatchMessage> viaProxy = call(IProjectObject::iid, 6, [&] {
        std::vector<IPtr<CmVariant>> list;
        list.push_back(object(proxy.get()));
        // The 0 asks to deselect. The flag was set by the call before, so a request that got
        // through would be visible.
        list.push_back(number(0));
        return list;
    }());
    ASSERT_EQ(adapter->invoke(*viaProxy), Remote::kDispatchOk);
    EXPECT_EQ(viaProxy->getReturnValue().getInt(), 1);
    EXPECT_TRUE(host->selected) << "a proxy's selection never reached the host";
}

TEST_F(ProjectObjectAdapter, WithoutHostObjectEveryMethodAnswersItsDefault)
{
    // Made directly and not by the factory, which returns no adapter for a null host object.
    auto adapter = makeObject<IProjectObjectImpl>();
    HostRef<HostProjectObject> host = hostObject();
    // The context is a valid one of this node, so the defaults below can only come from the
    // missing host object.
    auto context = IProjectContextImpl::create(hostContext(host.get(), 0.0).get());
    struct Case {
        std::int32_t method;
        bool withContext;
        std::uint16_t kind; // of the result
        double value;
    };
    // Number methods answer 0 as an integer, position methods 1.0 as a float. The kind is checked
    // too, since a client reads the variant by its kind.
    const Case cases[] = {
        { 1, false, CmVariant::kInteger, 0 },
        { 5, false, CmVariant::kInteger, 0 },
        { 7, false, CmVariant::kInteger, 0 },
        { 9, false, CmVariant::kInteger, 0 },
        { 11, false, CmVariant::kInteger, 0 },
        { 13, true, CmVariant::kFloat, 1.0 },
        { 15, true, CmVariant::kFloat, 1.0 },
        { 17, true, CmVariant::kFloat, 1.0 },
        { 19, true, CmVariant::kFloat, 1.0 },
        { 27, false, CmVariant::kInteger, 0 },
    };
    for (const Case& test : cases) {
        IPtr<DispatchMessage> message = call(IProjectObject::iid, test.method, [&] {
            std::vector<IPtr<CmVariant>> list;
            if (test.withContext)
                list.push_back(object(context.get()));
            return list;
        }());
        ASSERT_EQ(adapter->invoke(*message), Remote::kDispatchOk) << test.method;
        EXPECT_EQ(message->getReturnValue().getKind(), test.kind) << test.method;
        EXPECT_DOUBLE_EQ(message->getReturnValue().getFloat(), test.value) << test.method;
    }
    // These methods answer with an object or a text, and without a host object that is null.
    // Method 2 still needs its index argument, or the call would fail on the argument count first.
    for (std::int32_t method : { 2, 3, 21, 22, 25, 26 }) {
        IPtr<DispatchMessage> message = call(IProjectObject::iid, method, [&] {
            std::vector<IPtr<CmVariant>> list;
            if (method == 2)
                list.push_back(number(0));
            return list;
        }());
        ASSERT_EQ(adapter->invoke(*message), Remote::kDispatchOk) << method;
        EXPECT_EQ(message->getReturnValue().getObject(), nullptr) << method;
    }
    // This host was reachable only through the context, and even that way it must not be called.
    EXPECT_EQ(host->callCount(), 0);
}

TEST_F(ProjectObjectAdapter, FactoryRefusesProjectsAndObjectsOfOtherKinds)
{
    // A project is a host object with the right interface, yet it is refused because of its flag
    // alone.
    HostRef<HostProjectObject> project = hostObject();
    project->isProject = true;
    EXPECT_EQ(IProjectObjectImpl::createAdapter(project.get()), nullptr);
    EXPECT_EQ(IProjectObjectImpl::createAdapter(nullptr), nullptr);
    // The cast picks one base of the string object to pass on; the object is valid but answers no
    // project-object interface.
    auto notHost = makeObject<CmString>("not a host object");
    EXPECT_EQ(IProjectObjectImpl::createAdapter(static_cast<CmObject*>(notHost.get())), nullptr)
        << "an object without the project-object interface";

    HostRef<HostProjectObject> folder = hostObject();
    // Two live adapters for one host object are allowed, so the address of an adapter says nothing
    // about which host object it stands for; compare the host objects instead.
    IPtr<IProjectObjectImpl> first = adapterFor(folder.get());
    IPtr<IProjectObjectImpl> second = adapterFor(folder.get());
    EXPECT_NE(first.get(), second.get()) << "every call makes a new adapter";
    EXPECT_TRUE(first->isPublished());
    EXPECT_EQ(first->getHostObject(), static_cast<IHostProjectObject*>(folder.get()));
    EXPECT_TRUE(first->isTypeOf("IProjectObjectImpl", true));
    EXPECT_FALSE(first->isTypeOf("FHostClassWrapper", true));
}

TEST_F(ProjectObjectAdapter, ParentAndRelatedObjectsThroughTheFactory)
{
    // The tree is project, folder, track, with one related object on the track. That gives both a
    // parent that can be wrapped and one that cannot.
    HostRef<HostProjectObject> project = hostObject();
    project->isProject = true;
    HostRef<HostProjectObject> folder = hostObject();
    HostRef<HostProjectObject> track = hostObject();
    HostRef<HostProjectObject> related = hostObject();
    project->addChild(folder.get());
    folder->addChild(track.get());
    track->related.push_back(related);

    struct Case {
        const char* what;
        HostProjectObject* asked;
        std::int32_t method;
        HostProjectObject* expected; // null: no adapter
    };
    const Case cases[] = {
        { "parent of a track in a folder", track.get(), 22, folder.get() },
        { "parent of a top-level folder is the project", folder.get(), 22, nullptr },
        { "related object 0", track.get(), 2, related.get() },
        { "related object 1 does not exist", track.get(), 2, nullptr },
    };
    for (const Case& test : cases) {
        IPtr<IProjectObjectImpl> adapter = adapterFor(test.asked);
        IPtr<DispatchMessage> message = call(IProjectObject::iid, test.method, [&] {
            std::vector<IPtr<CmVariant>> list;
            // The index follows from the expectation: 0 is the one related object, 1 is past the
            // end.
            if (test.method == 2)
                list.push_back(number(test.expected ? 0 : 1));
            return list;
        }());
        ASSERT_EQ(adapter->invoke(*message), Remote::kDispatchOk) << test.what;
        auto* answer = returned<IProjectObjectImpl>(*message);
        // The call itself succeeds in both situations; a missing object is reported by a null
        // result, not by a dispatch error.
        if (!test.expected) {
            EXPECT_EQ(answer, nullptr) << test.what;
            continue;
        }
        ASSERT_NE(answer, nullptr) << test.what;
        EXPECT_EQ(answer->getHostObject(), static_cast<IHostProjectObject*>(test.expected)) << test.what;
    }
}

// Asks for the child list several times as two clients. A client that still holds adapters from an
// earlier reply gets the same ones again, and another client gets its own.
TEST_F(ProjectObjectAdapter, ChildrenReuseTheCallersLiveAdapters)
{
    HostRef<HostProjectObject> folder = hostObject();
    HostRef<HostProjectObject> children[3] = { hostObject(), hostObject(), hostObject() };
    // The refused child stands in the middle, so the test also shows that the list closes the gap
    // and goes on to the third child.
    children[1]->isProject = true; // the factory refuses it
    for (auto& child : children)
        folder->addChild(child.get());
    IPtr<IProjectObjectImpl> adapter = adapterFor(folder.get());
    const CmUID client = RemoteTest::newNodeID();
    const CmUID otherClient = RemoteTest::newNodeID();

    // Each reply binds the new adapters to the calling node, as the binding's reply does.
    auto childrenFor = [&](const CmUID& caller) {
        IPtr<DispatchMessage> message = call(IProjectObject::iid, 26);
        message->setSenderNodeID(caller);
        // Makes this message the current one while invoke runs; the sender set above is how the
        // adapter knows which client is asking.
        DispatchMessage::CurrentScope current(*message);
        EXPECT_EQ(adapter->invoke(*message), Remote::kDispatchOk);
        auto* list = castObject<CmArray>(message->getReturnValue().getObject());
        std::vector<IProjectObjectImpl*> found;
        if (list)
            for (std::int32_t i = 0; i < list->count(); ++i)
                found.push_back(castObject<IProjectObjectImpl>(list->at(i)));
        // The message is returned along with the pointers because it keeps the adapters alive.
        // Without it they could be gone before the next call, and there would be nothing to reuse.
        return std::make_pair(message, found);
    };
    auto [firstMessage, first] = childrenFor(client);
    ASSERT_EQ(first.size(), 2u) << "the refused child leaves no entry";
    EXPECT_EQ(first[0]->getHostObject(), static_cast<IHostProjectObject*>(children[0].get()));
    EXPECT_EQ(first[1]->getHostObject(), static_cast<IHostProjectObject*>(children[2].get()));
    EXPECT_EQ(first[0]->getOwnerNode(), client);

    auto [secondMessage, second] = childrenFor(client);
    // Compares addresses. firstMessage is still in scope here, so equal pointers mean the same
    // objects and not reused memory.
    EXPECT_EQ(second, first) << "the same node gets the same adapters";

    auto [otherMessage, other] = childrenFor(otherClient);
    ASSERT_EQ(other.size(), 2u);
    EXPECT_NE(other[0], first[0]) << "another node gets adapters of its own";
    EXPECT_NE(other[1], first[1]);

    // Count and a host that gives a negative count.
    IPtr<DispatchMessage> count = call(IProjectObject::iid, 27);
    ASSERT_EQ(adapter->invoke(*count), Remote::kDispatchOk);
    EXPECT_EQ(count->getReturnValue().getInt(), 3);
    // Overrides the count that the host reports. A negative one must be treated as no children,
    // not used as a size.
    folder->childCount = -5;
    auto [negativeMessage, negative] = childrenFor(client);
    ASSERT_NE(castObject<CmArray>(negativeMessage->getReturnValue().getObject()), nullptr) << "a list, empty";
    EXPECT_TRUE(negative.empty());

    // An object without children offers no iterator, and then the answer is null; the folder above
    // has one and so gives an empty list. Clients have to handle both.
    HostRef<HostProjectObject> leaf = hostObject();
    IPtr<IProjectObjectImpl> leafAdapter = adapterFor(leaf.get());
    IPtr<DispatchMessage> none = call(IProjectObject::iid, 26);
    ASSERT_EQ(leafAdapter->invoke(*none), Remote::kDispatchOk);
    EXPECT_EQ(none->getReturnValue().getObject(), nullptr) << "no child iterator: null";
}

TEST_F(ProjectObjectAdapter, ChildIteratorWalksTheChildren)
{
    HostRef<HostProjectObject> folder = hostObject();
    HostRef<HostProjectObject> child = hostObject();
    folder->addChild(child.get());
    IPtr<IProjectObjectImpl> adapter = adapterFor(folder.get());
    IPtr<DispatchMessage> made = call(IProjectObject::iid, 21);
    ASSERT_EQ(adapter->invoke(*made), Remote::kDispatchOk);
    // The iterator belongs to the reply in made, which must stay alive for the calls below.
    auto* iterator = returned<RemoteVUX::IProjectIteratorImpl>(*made);
    ASSERT_NE(iterator, nullptr);

    IPtr<DispatchMessage> count = call(RemoteVUX::IProjectIterator::iid, 4);
    ASSERT_EQ(iterator->invoke(*count), Remote::kDispatchOk);
    EXPECT_EQ(count->getReturnValue().getInt(), 1);
    // Method 0 gives the only child and moves past it, so method 1 then answers 1 for done.
    IPtr<DispatchMessage> next = call(RemoteVUX::IProjectIterator::iid, 0);
    ASSERT_EQ(iterator->invoke(*next), Remote::kDispatchOk);
    auto* first = returned<IProjectObjectImpl>(*next);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getHostObject(), static_cast<IHostProjectObject*>(child.get()));
    IPtr<DispatchMessage> done = call(RemoteVUX::IProjectIterator::iid, 1);
    ASSERT_EQ(iterator->invoke(*done), Remote::kDispatchOk);
    EXPECT_EQ(done->getReturnValue().getInt(), 1);
    IPtr<DispatchMessage> outside = call(RemoteVUX::IProjectIterator::iid, 5, [] {
        std::vector<IPtr<CmVariant>> list;
        // Position 4 does not exist with one child. The call is still handled and its result is
        // null.
        list.push_back(number(4));
        return list;
    }());
    ASSERT_EQ(iterator->invoke(*outside), Remote::kDispatchOk);
    EXPECT_EQ(outside->getReturnValue().getObject(), nullptr) << "a position the host rejects";

    // Without children the iterator is done at once.
    HostRef<HostProjectObject> leaf = hostObject();
    IPtr<IProjectObjectImpl> leafAdapter = adapterFor(leaf.get());
    // Even without a host iterator behind it an iterator object is made, and its methods answer as
    // for an empty list, so callers need no null check on it.
    IPtr<RemoteVUX::IProjectIteratorImpl> empty = RemoteVUX::IProjectIteratorImpl::create(*leafAdapter);
    EXPECT_TRUE(empty->isDone());
    EXPECT_EQ(empty->getCount(), 0);
    EXPECT_EQ(empty->next(), nullptr);
}

TEST_F(ProjectObjectAdapter, InfoWritesItsFieldsInOrder)
{
    // The flags, numbers and texts are set to values other than zero or empty, so a field that was
    // not copied would be noticed.
    HostRef<HostProjectObject> host = hostObject();
    host->title = u"Bass \u00e9";
    host->selected = true;
    host->priority = 4;
    host->vertical = -2;
    host->startPos = 8.0;
    host->duration = 2.0;
    host->dataOffset = 0.25;
    host->colour = 0x00102030;
    IPtr<IProjectObjectImpl> adapter = adapterFor(host.get());
    auto context = IProjectContextImpl::create(hostContext(host.get(), 1.0).get());
    IPtr<Remote::ObjectStub> proxy = clientProxy(RemoteVUX::IProjectContext::iid);

    auto infoWith = [&](IPtr<CmVariant> argument) {
        std::vector<IPtr<CmVariant>> list;
        list.push_back(std::move(argument));
        IPtr<DispatchMessage> message = call(IProjectObject::iid, 28, std::move(list));
        EXPECT_EQ(adapter->invoke(*message), Remote::kDispatchOk);
        return message;
    };
    IPtr<DispatchMessage> message = infoWith(object(context.get()));
    auto* info = returned<RemoteVUX::ProjectObjectInfo>(*message);
    ASSERT_NE(info, nullptr);
    auto attributes = makeObject<FAttributes>();
    // Writes the snapshot into a list that keeps the order of writing. That order is part of what
    // clients receive, so the names are compared as a sequence; a new or moved field has to be
    // changed here too.
    ASSERT_TRUE(info->storeAttributes(*attributes));
    std::vector<std::string> names;
    for (std::int32_t i = 0; i < attributes->countAttributes(); ++i)
        names.push_back(attributes->getAttributeName(i));
    EXPECT_EQ(names,
        (std::vector<std::string> { "title", "selected", "muted", "priority", "vertical", "startPos", "duration",
            "endPos", "dataOffset", "color" }));
    std::int64_t selected = 0;
    double endPos = 0.0;
    String colour;
    ASSERT_TRUE(attributes->getInt("selected", selected));
    ASSERT_TRUE(attributes->getFloat("endPos", endPos));
    ASSERT_TRUE(attributes->getText("color", colour));
    EXPECT_EQ(selected, 1);
    // Start 8 plus the context's offset 1 plus duration 2 makes 11.
    EXPECT_DOUBLE_EQ(endPos, 11.0);
    // text8 reads the 8-bit form, so the string has to be converted first.
    ASSERT_TRUE(colour.convertTo8Bit());
    EXPECT_STREQ(colour.text8(), "#102030ff");
    EXPECT_EQ(std::u16string(String(info->title).text16()), u"Bass \u00e9");
    EXPECT_EQ(info->priority, 4);
    EXPECT_EQ(info->vertical, -2);

    // With a context that is not this node's, the snapshot is still made, but its positions stay
    // 0.0, unlike the 1.0 that the single position methods answer, and the colour stays empty.
    // Fields that need no context are filled as usual.
    IPtr<DispatchMessage> proxied = infoWith(object(proxy.get()));
    auto* withoutPositions = returned<RemoteVUX::ProjectObjectInfo>(*proxied);
    ASSERT_NE(withoutPositions, nullptr) << "a proxy as context still gives the snapshot";
    EXPECT_EQ(withoutPositions->startPos, 0.0);
    EXPECT_EQ(withoutPositions->endPos, 0.0);
    EXPECT_TRUE(withoutPositions->color.isEmpty());
    EXPECT_EQ(withoutPositions->priority, 4);

    // The helper is named with its namespace because the variable declared on this line already
    // hides it in its own initialiser.
    IPtr<DispatchMessage> none = infoWith(ProjectTest::none());
    EXPECT_EQ(none->getReturnValue().getObject(), nullptr) << "no context: null";
}

// A project adapter stand-in: the class name the attach walk looks for.
class ProjectStandIn : public IProjectObjectImpl {
    // The third argument is the class name that counts for the walk; the C++ name of the class
    // plays no part in it.
    DECLARE_FOBJECT_CLASS(ProjectStandIn, IProjectObjectImpl, "IProjectImpl")

    std::vector<IProjectObjectImpl*> attached;
    // Plain pointers that own nothing. After an adapter is destroyed its entry may be compared but
    // not followed.
    std::vector<IProjectObjectImpl*> detached;

protected:
    // Records the object and does not call the base, so that nothing is registered with a host.
    void attachObject(IProjectObjectImpl& object) override { attached.push_back(&object); }
    void detachObject(IProjectObjectImpl& object) override { detached.push_back(&object); }
};

TEST_F(ProjectObjectAdapter, AttachingGoesThroughTheProjectAdapter)
{
    HostRef<HostProjectObject> project = hostObject();
    project->isProject = true;
    HostRef<HostProjectObject> folder = hostObject();
    HostRef<HostProjectObject> track = hostObject();
    project->addChild(folder.get());
    folder->addChild(track.get());
    // Made directly, because the factory refuses a host object that is a project.
    auto projectAdapter = makeObject<ProjectStandIn>();
    ASSERT_TRUE(projectAdapter->setHostObject(project.get()));
    // Has the same class name but a different host project. It shows that the walk also compares
    // the project at the top of the track's parents.
    auto otherProject = makeObject<ProjectStandIn>(); // of another host project
    HostRef<HostProjectObject> otherHost = hostObject();
    otherHost->isProject = true;
    ASSERT_TRUE(otherProject->setHostObject(otherHost.get()));

    IPtr<IProjectObjectImpl> adapter = adapterFor(track.get());
    auto follower = makeObject<RemoteTest::MessageLog>();
    // Adding a dependent is what makes the adapter attach. The track's project is found two levels
    // up, past the folder.
    adapter->addHostDependent(follower.get());
    EXPECT_EQ(projectAdapter->attached, (std::vector<IProjectObjectImpl*> { adapter.get() }));
    EXPECT_TRUE(otherProject->attached.empty());
    EXPECT_FALSE(adapter->isAttached()) << "not registered with the host directly";

    adapter->removeHostDependent(follower.get());
    // Only the address is kept, for the comparison after the adapter is gone.
    IProjectObjectImpl* gone = adapter.get();
    // Publishing holds a reference as well. It has to be given up first, or clearing the variable
    // below would not destroy the adapter.
    EXPECT_TRUE(adapter->withdraw());
    adapter = nullptr; // destruction detaches through the project
    EXPECT_EQ(projectAdapter->detached, (std::vector<IProjectObjectImpl*> { gone }));

    // An object outside any project attaches at the host's update handler (none here: nothing).
    HostRef<HostProjectObject> loose = hostObject();
    IPtr<IProjectObjectImpl> looseAdapter = adapterFor(loose.get());
    looseAdapter->attachToHost(loose.get());
    // Still only the track's adapter: an object outside the project is not handed to a project
    // adapter that does not contain it.
    EXPECT_EQ(projectAdapter->attached.size(), 1u);
}

TEST_F(ProjectObjectAdapter, IsHostObjectComparesByTheProjectObjectInterface)
{
    HostRef<HostProjectObject> host = hostObject();
    HostRef<HostProjectObject> other = hostObject();
    IPtr<IProjectObjectImpl> adapter = adapterFor(host.get());
    // A null argument is compared like any other: it does not match an adapter that has a host
    // object, and it does match one that has none.
    EXPECT_TRUE(adapter->isHostObject(host.get()));
    EXPECT_FALSE(adapter->isHostObject(other.get()));
    EXPECT_FALSE(adapter->isHostObject(nullptr));
    auto empty = makeObject<IProjectObjectImpl>();
    EXPECT_TRUE(empty->isHostObject(nullptr)) << "null matches only an adapter without host object";

    // Sends the notice that the host gives when an object is destroyed. The adapter itself lives
    // on and from then on behaves like one without a host object.
    adapter->update(host.get(), IDependent::kMessageDestroyed);
    EXPECT_EQ(adapter->getHostObject(), nullptr) << "the going-away message releases the host object";
}
