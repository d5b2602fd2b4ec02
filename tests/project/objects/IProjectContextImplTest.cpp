/*
 * Checks the adapter that gives clients access to a host project context. Tests build host
 * contexts, each with an object, an optional parent and an offset, wrap the innermost in an
 * adapter and then call it directly or by a message with a method index. Each answer that is
 * itself a context or object comes back as a new adapter, or as null when there is nothing to wrap
 * or the argument is not a live adapter of this node.
 */
#include "project/objects/IProjectContextImpl.h"
#include "tests/project/support/ProjectTestSupport.h"

#include <gtest/gtest.h>

using namespace ProjectTest;
using Remote::DispatchMessage;
using RemoteVUX::IProjectContext;
using RemoteVUX::IProjectContextImpl;
using RemoteVUX::IProjectObjectImpl;

// Runs the tests on the support library's local node, which adapters are published on and
// withdrawn from.
class ProjectContextAdapter : public RemoteTest::FreshLocalNode { };

TEST_F(ProjectContextAdapter, ContextForReachesTheHostOnlyWithThisNodesAdapters)
{
    HostRef<HostProjectObject> project = hostObject();
    HostRef<HostProjectObject> track = hostObject();
    project->isProject = true;
    project->addChild(track.get());
    auto outer = hostContext(project.get(), 10.0);
    auto context = IProjectContextImpl::create(outer.get());
    IPtr<IProjectObjectImpl> trackAdapter = IProjectObjectImpl::createAdapter(track.get());
    ASSERT_NE(trackAdapter, nullptr);
    auto withdrawn = IProjectObjectImpl::createAdapter(track.get());
    // Withdrawing leaves the object alive in this variable but no longer published, so the refusal
    // below is due to its state and not to a dead pointer.
    ASSERT_TRUE(withdrawn->withdraw());
    IPtr<Remote::ObjectStub> proxy = clientProxy(RemoteVUX::IProjectObject::iid);
    auto text = makeObject<CmString>("track");

    struct Case {
        const char* what;
        // A function and not a ready variant, so that each argument is built only when its case
        // runs.
        std::function<IPtr<CmVariant>()> argument;
        bool found;
    };
    const Case cases[] = {
        { "this node's adapter", [&] { return object(trackAdapter.get()); }, true },
        { "a client's proxy", [&] { return object(proxy.get()); }, false },
        { "a withdrawn adapter", [&] { return object(withdrawn.get()); }, false },
        { "a text", [&] { return object(text.get()); }, false },
        { "nothing", [] { return none(); }, false },
    };
    for (const Case& test : cases) {
        IPtr<DispatchMessage> message = call(IProjectContext::iid, 0, [&] {
            std::vector<IPtr<CmVariant>> list;
            list.push_back(test.argument());
            return list;
        }());
        ASSERT_EQ(context->invoke(*message), Remote::kDispatchOk) << test.what;
        // A plain pointer into the reply: message has to stay alive until the checks on found are
        // done.
        auto* found = returned<IProjectContextImpl>(*message);
        EXPECT_EQ(found != nullptr, test.found) << test.what;
        if (found) {
            EXPECT_NE(found, context.get());
            EXPECT_TRUE(found->isPublished());
            // The new host context must describe the track and hang below the context that was
            // asked, or positions would be converted through the wrong parent.
            auto* inner = dynamic_cast<HostProjectContext*>(found->getHostContext());
            ASSERT_NE(inner, nullptr);
            EXPECT_EQ(inner->getObject(), static_cast<FUnknown*>(track.get()));
            EXPECT_EQ(inner->getParentContext(), outer.get());
        }
    }
}

TEST_F(ProjectContextAdapter, ParentsObjectsAndPositions)
{
    HostRef<HostProjectObject> project = hostObject();
    project->isProject = true;
    HostRef<HostProjectObject> part = hostObject();
    auto outer = hostContext(project.get(), 0.0);
    auto inner = HostRef<HostProjectContext>::adopt(new HostProjectContext(part.get(), outer.get(), 4.0));
    auto context = IProjectContextImpl::create(inner.get());

    // The call returns a reference that the caller owns; adopt takes it over without adding
    // another, so nothing leaks.
    IPtr<IProjectContext> first = adopt(context->getParentContext());
    IPtr<IProjectContext> second = adopt(context->getParentContext());
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first.get(), second.get()) << "every call makes a new adapter";
    EXPECT_EQ(adopt(first->getParentContext()), nullptr) << "the outermost context has no parent";

    IPtr<RemoteVUX::IProjectObject> owner = adopt(context->getObject());
    ASSERT_NE(owner, nullptr);
    EXPECT_EQ(
        castObject<IProjectObjectImpl>(owner.get())->getHostObject(), static_cast<IHostProjectObject*>(part.get()));
    // The object of this context is the project, which the project-object factory refuses to wrap,
    // hence null although the context has an object.
    EXPECT_EQ(adopt(first->getObject()), nullptr) << "the project's own context gives no project-object adapter";

    // Method 3 converts to the parent's positions by adding this context's own offset: 1.5 + 4.0 =
    // 5.5. The reverse call must lead back to 1.5.
    IPtr<DispatchMessage> up = call(IProjectContext::iid, 3, [] {
        std::vector<IPtr<CmVariant>> list;
        list.push_back(real(1.5));
        return list;
    }());
    ASSERT_EQ(context->invoke(*up), Remote::kDispatchOk);
    EXPECT_DOUBLE_EQ(up->getReturnValue().getFloat(), 5.5);
    EXPECT_DOUBLE_EQ(context->fromParentPosition(5.5), 1.5);
    EXPECT_EQ(IProjectContextImpl::create(nullptr), nullptr);
}
