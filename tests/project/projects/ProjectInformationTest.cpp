#include "plugin/IProjectModel.h"
#include "tests/project/projects/ProjectsTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

using namespace ProjectsTest;
using namespace ProjectTest;
using RemoteVUX::IProjectImpl;
using RemoteVUX::IProjectInformation;
using RemoteVUX::IProjectInformationImpl;

namespace {

class ProjectInformation : public HostFixture { };

IPtr<IProjectImpl> adapterOf(RemoteVUX::IProject* project)
{
    auto adapter = IPtr<RemoteVUX::IProject>::adopt(project);
    return IPtr<IProjectImpl>(castObject<IProjectImpl>(adapter.get()));
}

} // namespace

// Every client that creates the class gets the one shared object, with a reference of its own;
// before the device made it, and after it let it go, the class makes nothing.
TEST_F(ProjectInformation, TheModelHandsOutTheOneSharedInstance)
{
    RemoteVUX::IProjectModel* model = RemoteVUX::projectModel();
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->createRootObject(IProjectInformation::iid, hostClasses()), nullptr);

    model->deviceInitialized(hostClasses());
    auto first = IPtr<FUnknown>::adopt(model->createRootObject(IProjectInformation::iid, hostClasses()));
    auto second = IPtr<FUnknown>::adopt(model->createRootObject(IProjectInformation::iid, hostClasses()));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(FObject::fromUnknown(first.get()), FObject::fromUnknown(second.get()));
    auto* shared = castObject<IProjectInformationImpl>(first.get());
    ASSERT_NE(shared, nullptr);
    EXPECT_TRUE(shared->isPublished());
    EXPECT_EQ(projects().sinkCount(), 1u) << "the project notices' sink is registered with the host";

    model->deviceTerminated();
    EXPECT_EQ(model->createRootObject(IProjectInformation::iid, hostClasses()), nullptr);
    EXPECT_EQ(projects().sinkCount(), 0u) << "terminate unregisters the sink from the host";
    // The references the clients took still hold it, and answer.
    EXPECT_EQ(shared->getProjectCount(), 1);
}

// The count is the host's; the active project and the project at its index are one adapter; an
// index the host has no project for, or one beyond 32 bits, gives null without reaching it.
TEST_F(ProjectInformation, ProjectsAreTheHostsAndShareOneAdapterEach)
{
    IPtr<IProjectInformationImpl> information = makeInformation();
    ASSERT_NE(information, nullptr);
    EXPECT_EQ(information->getProjectCount(), 1);
    static_cast<void>(projects().add("P2"));
    EXPECT_EQ(information->getProjectCount(), 2);

    IPtr<IProjectImpl> active = adapterOf(information->getActiveProject());
    ASSERT_NE(active, nullptr);
    EXPECT_EQ(active->getHostProject(), static_cast<IHostProject*>(hostProject("P1")));
    EXPECT_EQ(adapterOf(information->getProject(0)), active);
    IPtr<IProjectImpl> second = adapterOf(information->getProject(1));
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, active);
    EXPECT_EQ(second->getHostProject(), static_cast<IHostProject*>(hostProject("P2")));
    EXPECT_EQ(adapterOf(information->getProject(1)), second) << "asked again: the same adapter";

    for (const std::int64_t bad : { std::int64_t(2), std::int64_t(-1), std::int64_t(1) << 32,
             std::int64_t(std::numeric_limits<std::int32_t>::min()) - 1 })
        EXPECT_EQ(information->getProject(bad), nullptr) << bad;
}

// Without the host's project information nothing is listed and nothing is active.
TEST_F(ProjectInformation, WithoutHostClassesThereAreNoProjects)
{
    RemoteVUX::IProjectInformationImpl::makeShared(nullptr);
    IPtr<IProjectInformationImpl> information = RemoteVUX::IProjectInformationImpl::shared();
    ASSERT_NE(information, nullptr);
    EXPECT_EQ(information->getProjectCount(), 0);
    EXPECT_EQ(information->getProject(0), nullptr);
    EXPECT_EQ(information->getActiveProject(), nullptr);
}

// The dispatcher: a sink argument that is not a sink registers nothing, a wrong count answers 2,
// an unknown method 3, and another interface is not handled.
TEST_F(ProjectInformation, DispatchRefusesWhatIsNoSink)
{
    IPtr<IProjectInformationImpl> information = makeInformation();
    RemoteVUX::ProjectNotification& notification = *information->getNotification();
    auto notASink = makeObject<CmString>("not a sink");
    struct Case {
        const char* what;
        std::int32_t method;
        std::vector<IPtr<CmVariant>> arguments;
        Remote::DispatchResult expected;
    };
    std::vector<Case> cases;
    cases.push_back({ "addNotification of a text", 3, {}, Remote::kDispatchOk });
    cases.back().arguments.push_back(object(notASink.get()));
    cases.push_back({ "addNotification of a number", 3, {}, Remote::kDispatchOk });
    cases.back().arguments.push_back(number(7));
    cases.push_back({ "addNotification of nothing", 3, {}, Remote::kDispatchOk });
    cases.back().arguments.push_back(none());
    cases.push_back({ "addNotification without argument", 3, {}, Remote::kDispatchWrongArguments });
    cases.push_back({ "getProject with two arguments", 1, {}, Remote::kDispatchWrongArguments });
    cases.back().arguments.push_back(number(0));
    cases.back().arguments.push_back(number(0));
    cases.push_back({ "unknown method", 5, {}, Remote::kDispatchNotHandled });
    for (Case& entry : cases) {
        auto message = call(IProjectInformation::iid, entry.method, std::move(entry.arguments));
        EXPECT_EQ(information->invoke(*message), entry.expected) << entry.what;
    }
    EXPECT_EQ(notification.clientCount(), 0u);
    auto other = call(RemoteVUX::IProject::iid, 0);
    EXPECT_EQ(information->invoke(*other), Remote::kDispatchNotHandled);

    // A real sink does register.
    IPtr<RecordingSink> sink = makeSink();
    auto add = call(IProjectInformation::iid, 3, {});
    add->addArgument(object(sink.get()).take(), false);
    EXPECT_EQ(information->invoke(*add), Remote::kDispatchOk);
    EXPECT_EQ(notification.clientCount(), 1u);
}

// The shared object counts references like any object: letting it go at terminate leaves it to
// the last holder (AddressSanitizer checks that exactly the references taken are given back).
TEST_F(ProjectInformation, TheSharedInstanceOutlivesTerminateWhileHeld)
{
    IPtr<IProjectInformationImpl> held = makeInformation();
    IPtr<IProjectImpl> project = adapterOf(held->getActiveProject());
    RemoteVUX::IProjectInformationImpl::releaseShared();
    EXPECT_EQ(RemoteVUX::IProjectInformationImpl::shared(), nullptr);
    EXPECT_EQ(held->getProjectCount(), 1);
    EXPECT_EQ(adapterOf(held->getActiveProject()), nullptr) << "after terminate no project is active";
    ASSERT_NE(project, nullptr);
    EXPECT_EQ(project->readInteger(), 0) << "a project handed out before still reaches its host project";
}
