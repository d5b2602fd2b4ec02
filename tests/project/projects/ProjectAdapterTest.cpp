#include "project/tracks/IMarkerTrackImpl.h"
#include "project/tracks/ITempoTrackImpl.h"
#include "tests/project/projects/ProjectsTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

using namespace ProjectsTest;
using namespace ProjectTest;
using RemoteVUX::IProject;
using RemoteVUX::IProjectImpl;

namespace {

class ProjectAdapter : public HostFixture {
protected:
    IPtr<IProjectImpl> adapterOf(const std::string& name)
    {
        return IProjectImpl::create(hostProject(name), hostClasses());
    }
};

} // namespace

// The scratch operations reach the host project; a text reaches it as UTF-16, also beyond ASCII.
TEST_F(ProjectAdapter, ScratchOperationsReachTheHostProject)
{
    IPtr<IProjectImpl> project = adapterOf("P1");
    HostProject& host = *hostProject("P1");
    project->writeDouble(0.25);
    EXPECT_EQ(host.writtenDouble(), 0.25);
    EXPECT_EQ(project->readDouble(), 0.25);
    EXPECT_FLOAT_EQ(static_cast<float>(project->readFloat()), 0.25f);
    project->trigger();
    project->trigger();
    EXPECT_EQ(host.triggerCount(), 2);
    EXPECT_EQ(project->readInteger(), 2);

    for (const auto& [sent, received] : std::vector<std::pair<const char*, std::u16string>> {
             { "hello", u"hello" }, { "h\xC3\xA9llo \xE2\x82\xAC", u"h\u00E9llo \u20AC" } }) {
        auto message = call(IProject::iid, 3, {});
        message->addArgument(text(sent).take(), false);
        EXPECT_EQ(project->invoke(*message), Remote::kDispatchOk);
        EXPECT_EQ(host.lastText(), received) << sent;
    }
    // A text argument that is not a text reaches nothing.
    auto notText = call(IProject::iid, 3, {});
    notText->addArgument(number(5).take(), false);
    EXPECT_EQ(project->invoke(*notText), Remote::kDispatchOk);
    EXPECT_EQ(host.lastText(), u"h\u00E9llo \u20AC");
}

// convert: without a converter class, or with one that refuses the project, the value comes back
// unchanged; a converter that serves the project answers its value.
TEST_F(ProjectAdapter, ConvertUsesTheConverterOnlyWhenItServesTheProject)
{
    struct Case {
        const char* what;
        HostContext::ConverterOffer offer;
        double expected;
    };
    const Case cases[] = {
        { "no converter class", HostContext::ConverterOffer::NotOffered, 3.5 },
        { "a converter that refuses", HostContext::ConverterOffer::RefusesAll, 3.5 },
        { "a converter that serves", HostContext::ConverterOffer::ServesAll, 3.5 * 2 + 1 },
    };
    for (const Case& entry : cases) {
        host().offerConverter(entry.offer);
        IPtr<IProjectImpl> project = adapterOf("P1");
        EXPECT_EQ(project->convert(3.5), entry.expected) << entry.what;
        EXPECT_EQ(project->convert(3.5), entry.expected) << entry.what << ", asked again";
    }
    // Without the host's class maker nothing is converted.
    host().offerConverter(HostContext::ConverterOffer::ServesAll);
    IPtr<IProjectImpl> alone = IProjectImpl::create(hostProject("P1"), nullptr);
    EXPECT_EQ(alone->convert(3.5), 3.5);
}

// getContext: an object that is no project-object adapter gives null without a host call; null
// and an adapter give a context; only getContext asks for the main thread.
TEST_F(ProjectAdapter, GetContextAsksTheHostOnlyForProjectObjects)
{
    IPtr<IProjectImpl> project = adapterOf("P1");
    HostProject& host = *hostProject("P1");
    auto foreign = makeObject<CmString>("no project object");
    EXPECT_EQ(project->getContext(static_cast<FObject*>(foreign.get())), nullptr);
    EXPECT_EQ(host.contextCalls(), 0);

    auto own = IPtr<RemoteVUX::IProjectContext>::adopt(project->getContext(nullptr));
    EXPECT_NE(own, nullptr);
    IPtr<RemoteVUX::IProjectObjectImpl> track
        = RemoteVUX::IProjectObjectImpl::createAdapter(host.object().children().front().get());
    ASSERT_NE(track, nullptr);
    auto ofTrack = IPtr<RemoteVUX::IProjectContext>::adopt(project->getContext(static_cast<FObject*>(track.get())));
    EXPECT_NE(ofTrack, nullptr);
    EXPECT_EQ(host.contextCalls(), 2);

    EXPECT_TRUE(project->needsMainThread(IProject::iid, 6));
    for (std::int32_t method = 0; method < 10; ++method) {
        if (method != 6) {
            EXPECT_FALSE(project->needsMainThread(IProject::iid, method)) << method;
        }
    }
    EXPECT_TRUE(project->needsMainThread(RemoteVUX::IProjectObject::iid, 3)) << "the project-object rule holds";
}

// Once the host let the project go, every method answers its empty result and calls nothing.
TEST_F(ProjectAdapter, AfterRemovalNothingReachesTheHost)
{
    IPtr<IProjectImpl> project = adapterOf("P1");
    HostProject& host = *hostProject("P1");
    project->prepareRemoval();
    EXPECT_EQ(project->getHostProject(), nullptr);
    project->writeDouble(9.0);
    project->trigger();
    EXPECT_EQ(project->readDouble(), 0.0);
    EXPECT_EQ(project->readInteger(), 0);
    EXPECT_EQ(project->getContext(nullptr), nullptr);
    EXPECT_EQ(project->convert(4.0), 4.0);
    EXPECT_EQ(host.writtenDouble(), 0.0);
    EXPECT_EQ(host.triggerCount(), 0);
    EXPECT_EQ(host.contextCalls(), 0);
    // The posted message withdraws it on the main thread.
    EXPECT_TRUE(project->isPublished());
    Services::runMainThreadPass();
    EXPECT_FALSE(project->isPublished());
}

// The adapter never belongs to a client node: the reply that hands it out does not bind it.
TEST_F(ProjectAdapter, NoClientNodeOwnsTheProject)
{
    IPtr<IProjectImpl> project = adapterOf("P1");
    project->setOwnerNode(RemoteTest::newNodeID());
    EXPECT_FALSE(project->getOwnerNode().isValid());
}

// The push waits while notices keep coming: due only once the clock passed the moment, read as a
// signed difference so that the clock's wrap does not make an early or a stuck push.
TEST(ProjectPushClock, DueTimesCompareAcrossTheWrap)
{
    struct Case {
        std::uint32_t now;
        std::uint32_t moment;
        bool due;
    };
    const Case cases[] = {
        { 1000, 999, true }, { 1000, 1000, false }, { 1000, 1250, false },
        { 5, 0xFFFFFF00u, true }, // the clock wrapped after the moment was set
        { 0xFFFFFF00u, 5, false }, // the moment lies beyond the wrap
        { 0x80000001u, 0, false }, // more than half the range: counted as ahead
    };
    for (const Case& entry : cases)
        EXPECT_EQ(IProjectImpl::hasPassed(entry.now, entry.moment), entry.due) << entry.now << " " << entry.moment;
}

// A client asking twice for a track gets the adapter its node already holds; a call without a
// calling client (a binary call) gets a new adapter each time.
TEST_F(ProjectAdapter, TrackAdaptersAreSharedPerClientNode)
{
    IPtr<IProjectImpl> project = adapterOf("P1");
    const CmUID client = RemoteTest::newNodeID();
    const auto askAs = [&](const CmUID* sender, std::int32_t method) {
        auto message = call(IProject::iid, method);
        std::optional<Remote::DispatchMessage::CurrentScope> current;
        if (sender) {
            message->setSenderNodeID(*sender);
            current.emplace(*message);
        }
        EXPECT_EQ(project->invoke(*message), Remote::kDispatchOk);
        auto* adapter = returned<Remote::Object>(*message);
        if (adapter && sender)
            adapter->setOwnerNode(*sender); // as the reply binds it to the caller's node
        return IPtr<Remote::Object>(adapter);
    };
    for (const std::int32_t method : { 7, 8 }) {
        IPtr<Remote::Object> first = askAs(&client, method);
        ASSERT_NE(first, nullptr) << method;
        EXPECT_EQ(askAs(&client, method), first) << "the same client: the same adapter, " << method;
        const CmUID other = RemoteTest::newNodeID();
        EXPECT_NE(askAs(&other, method), first) << "another client: an adapter of its own, " << method;
        IPtr<Remote::Object> binary = askAs(nullptr, method);
        EXPECT_NE(binary, first) << method;
        EXPECT_NE(askAs(nullptr, method), binary) << "binary calls: a new adapter each time, " << method;
    }
    auto tempo = IPtr<RemoteVUX::ITempoTrack>::adopt(project->getTempoTrack());
    EXPECT_NE(castObject<RemoteVUX::ITempoTrackImpl>(tempo.get()), nullptr);
    auto markers = IPtr<RemoteVUX::IMarkerTrack>::adopt(project->getMarkerTrack());
    EXPECT_NE(castObject<RemoteVUX::IMarkerTrackImpl>(markers.get()), nullptr);
}
