/*
 * Drives the track, tempo, marker, iterator and context adapters through the dispatcher, with host
 * test objects behind them. A typical test makes a host object, lets createAdapter choose the
 * adapter for it, sends numbered methods through run and compares the reply with what the host
 * holds. Call counts and lists of asked indices on the host objects show which calls have to stop
 * in the adapter. Other tests follow an adapter from its first host dependent to its withdrawal
 * and check that project adapters and the update handler shared by the fixture were both told.
 */
#include "host/FreeValue.h"
#include "host/HostDevices.h"
#include "host/HostTracks.h"
#include "host/HostUpdateHandler.h"
#include "plugin/FHostClassWrapper.h"
#include "plugin/HostServices.h"
#include "plugin/values/IValue2Impl.h"
#include "project/devices/IDevice2Impl.h"
#include "project/tracks/IMarkerObjectImpl.h"
#include "project/tracks/IMarkerTrackImpl.h"
#include "project/tracks/ITempoObjectImpl.h"
#include "project/tracks/ITempoTrackImpl.h"
#include "project/tracks/ITrackImpl.h"
#include "tests/project/support/ProjectTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

using namespace ProjectTest;
using Remote::DispatchMessage;
using RemoteVUX::IMarkerTrack;
using RemoteVUX::IProjectObject;
using RemoteVUX::IProjectObjectImpl;
using RemoteVUX::ITempoObject;
using RemoteVUX::ITempoTrack;
using RemoteVUX::ITrack;

namespace {

// Takes over the reference a new object starts with, so no addRef belongs here. A test that hands
// the same object to a second owner has to add a reference for it.
template <typename T> HostRef<T> made(T* object)
{
    return HostRef<T>::adopt(object);
}

// Built with push_back because elements of a braced list are const and could only be copied, not
// moved, into the vector. The position in the list is the position of the argument in the call.
std::vector<IPtr<CmVariant>> args(IPtr<CmVariant> a)
{
    std::vector<IPtr<CmVariant>> list;
    list.push_back(std::move(a));
    return list;
}

// Extends the shorter overload, so a, b and c keep the order in which the method expects them.
std::vector<IPtr<CmVariant>> args(IPtr<CmVariant> a, IPtr<CmVariant> b)
{
    std::vector<IPtr<CmVariant>> list = args(std::move(a));
    list.push_back(std::move(b));
    return list;
}

std::vector<IPtr<CmVariant>> args(IPtr<CmVariant> a, IPtr<CmVariant> b, IPtr<CmVariant> c)
{
    std::vector<IPtr<CmVariant>> list = args(std::move(a), std::move(b));
    list.push_back(std::move(c));
    return list;
}

// A by-reference double as the stub sends it.
IPtr<CmVariant> byRef(double value)
{
    // The value itself carries no by-reference mark. It is run that sets the mark, for the
    // argument indices its caller lists.
    return makeObject<CmVariant>(value);
}

// Runs the call on the adapter; fails the test unless the dispatcher answers 0.
IPtr<DispatchMessage> run(Remote::Object& adapter, const FUID& iid, std::int32_t method,
    std::vector<IPtr<CmVariant>> list = {}, const std::vector<std::int32_t>& byReference = {})
{
    // Built here rather than with call(), which marks no argument as by-reference. The message is
    // returned so that the caller can read both the return value and any argument the adapter
    // wrote back.
    auto message = makeObject<DispatchMessage>();
    message->setInterfaceID(iid);
    message->setDispatchID(method);
    message->setFlags(DispatchMessage::kReplyWanted);
    for (std::size_t i = 0; i < list.size(); ++i) {
        // byReference holds zero-based argument indices: { 1, 2 } marks the second and third
        // argument and leaves the first as a plain value.
        const bool reference
            = std::find(byReference.begin(), byReference.end(), static_cast<std::int32_t>(i)) != byReference.end();
        // take() empties the list entry and hands its reference to the message, which is why the
        // list comes in by value.
        message->addArgument(list[i].take(), reference);
    }
    // EXPECT and not ASSERT, because ASSERT needs a function that returns void. After a failed
    // call the message is still returned and the caller's own checks run on it.
    EXPECT_EQ(adapter.invoke(*message), Remote::kDispatchOk) << "method " << method;
    return message;
}

// The host's update handler installed for the test's life; every wrapper let go at the end.
class TrackAdapters : public RemoteTest::FreshLocalNode {
protected:
    void SetUp() override
    {
        RemoteTest::FreshLocalNode::SetUp();
        RemoteVUX::setHostUpdateHandler(m_handler.get());
    }
    void TearDown() override
    {
        // Wrappers are let go first, while the update handler is still installed and before the
        // base class tears down. The handler pointer is cleared last, ahead of m_handler dropping
        // its reference when the fixture is destroyed.
        RemoteVUX::FHostClassWrapper::detachAll();
        RemoteTest::FreshLocalNode::TearDown();
        RemoteVUX::setHostUpdateHandler(nullptr);
    }

    // Created with the fixture, so it exists before SetUp installs it. Tests count its dependents
    // to find registrations that were left behind.
    HostRef<HostUpdateHandler> m_handler = made(new HostUpdateHandler);
};

// A project adapter stand-in (the class name the attach walks look for): it notes what attaches
// through it and answers the tempo and marker tracks of its host project.
class TrackProjectStandIn : public IProjectObjectImpl {
    DECLARE_FOBJECT_CLASS(TrackProjectStandIn, IProjectObjectImpl, "IProjectImpl")

    std::vector<IProjectObjectImpl*> attached;
    // Plain pointers without a reference. Tests compare them after the adapter may have been
    // freed, so they must not be dereferenced.
    std::vector<IProjectObjectImpl*> detached;
    // Not owned: the test keeps the host track alive. Left null, the project answers that it has
    // no tempo track, and one case below depends on that.
    IHostTempoTrack* tempoTrack = nullptr;
    IHostMarkerTrack* markerTrack = nullptr;

protected:
    // Notes the adapter and does not call the base class, so what the lists hold is exactly what
    // was attached or detached through this project, in order.
    void attachObject(IProjectObjectImpl& object) override { attached.push_back(&object); }
    void detachObject(IProjectObjectImpl& object) override { detached.push_back(&object); }
    FUnknown* projectTempoTrack() override { return tempoTrack; }
    FUnknown* projectMarkerTrack() override { return markerTrack; }
};

} // namespace

// Sends ITrack methods by number: 0 finds a value by name, 1 reads the track flags, 2 sets them, 3
// asks for the changed range, 4 for the playback iterator, and 5 and 6 set and read a named flag.
// Where a call must not reach the host, the host's call count is taken before it and compared
// afterwards.
TEST_F(TrackAdapters, TrackMethodsForwardToTheHostTrack)
{
    auto host = made(new HostTrack);
    host->trackFlags = 0x15;
    auto values = std::make_shared<HostValues>();
    auto value = made(HostValues::make(values, nullptr));
    host->values["volume"] = HostRef<FUnknown>::adopt(static_cast<IValue2*>(value.get()));
    value->addRef(); // the map's reference
    IPtr<IProjectObjectImpl> adapter = IProjectObjectImpl::createAdapter(static_cast<IHostTrack*>(host.get()));
    ASSERT_NE(dynamic_cast<RemoteVUX::ITrackImpl*>(adapter.get()), nullptr);

    // The changed range: the host's first output is the start, its second the end.
    host->markDirty(2.0, 5.5);
    // The two ranges overlap and the host joins them: 2.0 to 5.5 with 1.0 to 3.0 gives the smaller
    // start 1.0 and the larger end 5.5. Neither call alone would give that pair.
    host->markDirty(1.0, 3.0);
    IPtr<DispatchMessage> dirty = run(*adapter, ITrack::iid, 3);
    auto* range = returned<RemoteVUX::DirtyRange>(*dirty);
    ASSERT_NE(range, nullptr);
    EXPECT_DOUBLE_EQ(range->start, 1.0);
    EXPECT_DOUBLE_EQ(range->end, 5.5);
    host->clearDirty();
    EXPECT_EQ(returned<RemoteVUX::DirtyRange>(*run(*adapter, ITrack::iid, 3)), nullptr)
        << "a host answer other than 0 gives no range";

    EXPECT_EQ(run(*adapter, ITrack::iid, 1)->getReturnValue().getInt(), 0x15);

    // setTrackFlags answers 1 without reaching the host; getPlaybackIterator is always null.
    const std::int32_t before = host->callCount();
    EXPECT_EQ(run(*adapter, ITrack::iid, 2, args(none(), number(7), none()))->getReturnValue().getInt(), 1);
    EXPECT_EQ(run(*adapter, ITrack::iid, 4)->getReturnValue().getObject(), nullptr);
    EXPECT_EQ(host->callCount(), before);

    // Named flags go to the host as 8-bit names; a name that is no text never reaches it.
    EXPECT_EQ(run(*adapter, ITrack::iid, 5, args(text("solo"), number(1)))->getReturnValue().getInt(), 0);
    EXPECT_EQ(host->flags(), (std::map<std::string, bool> { { "solo", true } }));
    // Here 1 is the host's answer for a flag that is set. The adapter also answers 1 by itself
    // when the name is no text, so below it takes the call count to tell the two apart.
    EXPECT_EQ(run(*adapter, ITrack::iid, 6, args(text("solo")))->getReturnValue().getInt(), 1);
    // Nothing has set "mute", so the host answers with its code for an unknown flag, and the
    // adapter has to pass that code on unchanged.
    EXPECT_EQ(run(*adapter, ITrack::iid, 6, args(text("mute")))->getReturnValue().getInt(), HostTrack::kUnknownFlag);
    const std::int32_t beforeNames = host->callCount();
    EXPECT_EQ(run(*adapter, ITrack::iid, 5, args(number(4), number(1)))->getReturnValue().getInt(), 1);
    EXPECT_EQ(run(*adapter, ITrack::iid, 6, args(real(4.0)))->getReturnValue().getInt(), 1);
    EXPECT_EQ(host->callCount(), beforeNames);

    // Values by name become value adapters over the host's value.
    IPtr<DispatchMessage> volume = run(*adapter, ITrack::iid, 0, args(text("volume")));
    auto* valueAdapter = returned<RemoteVUX::IValue2Impl>(*volume);
    ASSERT_NE(valueAdapter, nullptr);
    EXPECT_TRUE(valueAdapter->isPublished());
    // The expected pointer is the FUnknown reached through IParameter, although the map was given
    // the one reached through IValue2. The cast path matters, as a class with several interface
    // bases can have a different address for each.
    EXPECT_EQ(valueAdapter->getHostObject(), static_cast<FUnknown*>(static_cast<IParameter*>(value.get())));
    // Both ways to miss give no object: a name the host does not have, and a name that is no text.
    EXPECT_EQ(returned<RemoteVUX::IValue2Impl>(*run(*adapter, ITrack::iid, 0, args(text("pan")))), nullptr);
    EXPECT_EQ(returned<RemoteVUX::IValue2Impl>(*run(*adapter, ITrack::iid, 0, args(number(1)))), nullptr);
}

// A track's channel device reaches the client as a device adapter over the host's device.
TEST_F(TrackAdapters, TheChannelDeviceIsADeviceAdapterOverTheHostsDevice)
{
    auto tree = std::make_shared<HostDeviceTree>(m_handler.get(), std::make_shared<HostValues>());
    auto channel = made(tree->makeDevice("Channel 1", u"Channel 1"));
    auto track = made(new HostTrack);
    IPtr<IProjectObjectImpl> adapter = IProjectObjectImpl::createAdapter(static_cast<IHostTrack*>(track.get()));
    EXPECT_EQ(run(*adapter, ITrack::iid, 7)->getReturnValue().getObject(), nullptr) << "no channel device";

    // adopt takes over a reference without adding one, and channel keeps its own. Without this
    // addRef two owners would release a single reference.
    channel->addRef();
    track->channelDevice = HostRef<FUnknown>::adopt(static_cast<IHostDevice*>(channel.get()));
    IPtr<DispatchMessage> answer = run(*adapter, ITrack::iid, 7);
    auto* device = returned<RemoteVUX::IDevice2Impl>(*answer);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->hostDevice().get(), static_cast<IHostDevice*>(channel.get()));
}

// Asks the same methods before and after the adapters are told that their host objects go away.
// The host objects in fact live to the end of the test, so their call counts can still be read to
// show that no call arrives.
TEST_F(TrackAdapters, WithoutTheirHostInterfaceTheTypedMethodsAnswerTheirDefaults)
{
    auto track = made(new HostTrack);
    // Gives the track a changed range to report. The null range at the end of the test then has to
    // come from the adapter, since a track with nothing changed would answer null as well.
    track->markDirty(0.0, 1.0);
    auto event = made(new HostTempoEvent(98.5f, 2));
    auto marker = made(new HostMarker(42));
    IPtr<IProjectObjectImpl> trackAdapter = IProjectObjectImpl::createAdapter(static_cast<IHostTrack*>(track.get()));
    IPtr<IProjectObjectImpl> eventAdapter
        = IProjectObjectImpl::createAdapter(static_cast<IHostTempoEvent*>(event.get()));
    IPtr<IProjectObjectImpl> markerAdapter = IProjectObjectImpl::createAdapter(static_cast<IHostMarker*>(marker.get()));
    ASSERT_NE(dynamic_cast<RemoteVUX::ITempoObjectImpl*>(eventAdapter.get()), nullptr);
    ASSERT_NE(dynamic_cast<RemoteVUX::IMarkerObjectImpl*>(markerAdapter.get()), nullptr);

    // While the host objects are there, the methods answer the host's values.
    EXPECT_FLOAT_EQ(static_cast<float>(run(*eventAdapter, ITempoObject::iid, 0)->getReturnValue().getFloat()), 98.5f);
    EXPECT_EQ(run(*eventAdapter, ITempoObject::iid, 2)->getReturnValue().getInt(), 2);
    EXPECT_EQ(run(*markerAdapter, RemoteVUX::IMarkerObject::iid, 0)->getReturnValue().getInt(), 42);
    EXPECT_NE(returned<RemoteVUX::DirtyRange>(*run(*trackAdapter, ITrack::iid, 3)), nullptr);

    // The host says the objects go away: each adapter lets go of its typed interface too.
    trackAdapter->update(static_cast<IHostTrack*>(track.get()), IDependent::kMessageDestroyed);
    eventAdapter->update(static_cast<IHostTempoEvent*>(event.get()), IDependent::kMessageDestroyed);
    markerAdapter->update(static_cast<IHostMarker*>(marker.get()), IDependent::kMessageDestroyed);
    // Baseline for the whole table: the three counts are added up here, after the adapters let go,
    // and compared once when all calls have been made.
    const std::int32_t calls = track->callCount() + event->callCount() + marker->callCount();

    struct Case {
        const char* what;
        IProjectObjectImpl* adapter;
        FUID iid;
        std::int32_t method;
        std::vector<IPtr<CmVariant>> arguments;
        // Compared when isFloat is false; a float case is checked against 0.0 and ignores this
        // field.
        std::int64_t intResult;
        bool isFloat;
    };
    std::vector<Case> cases;
    cases.push_back({ "getTempo", eventAdapter.get(), ITempoObject::iid, 0, {}, 0, true });
    // The default depends on the method: type and marker ID fall back to -1, the track flags to 0.
    cases.push_back({ "getType", eventAdapter.get(), ITempoObject::iid, 2, {}, -1, false });
    cases.push_back({ "getMarkerID", markerAdapter.get(), RemoteVUX::IMarkerObject::iid, 0, {}, -1, false });
    cases.push_back({ "getTrackFlags", trackAdapter.get(), ITrack::iid, 1, {}, 0, false });
    // Without the host setFlag answers 1, where the same call answered 0 with a host track behind
    // it.
    cases.push_back({ "setFlag", trackAdapter.get(), ITrack::iid, 5, args(text("solo"), number(1)), 1, false });
    cases.push_back({ "getFlag", trackAdapter.get(), ITrack::iid, 6, args(text("solo")), 1, false });
    // This one answers 1 with or without a host track, so the call count at the end is what
    // matters for it.
    cases.push_back({ "setTrackFlags", trackAdapter.get(), ITrack::iid, 2, args(none(), number(1), none()), 1, false });
    // A non-const reference, because the arguments are moved into the call. Each case can be sent
    // once.
    for (Case& test : cases) {
        IPtr<DispatchMessage> message = run(*test.adapter, test.iid, test.method, std::move(test.arguments));
        if (test.isFloat) {
            EXPECT_EQ(message->getReturnValue().getFloat(), 0.0) << test.what;
        } else {
            EXPECT_EQ(message->getReturnValue().getInt(), test.intResult) << test.what;
        }
    }
    // Methods 3 and 7 answer with objects, so they are checked outside the table, which compares
    // numbers.
    EXPECT_EQ(returned<RemoteVUX::DirtyRange>(*run(*trackAdapter, ITrack::iid, 3)), nullptr);
    EXPECT_EQ(run(*trackAdapter, ITrack::iid, 7)->getReturnValue().getObject(), nullptr);
    EXPECT_EQ(track->callCount() + event->callCount() + marker->callCount(), calls) << "no host call without them";
}

// Covers the marker track's methods by number: 0 and 4 count markers and ranges, 1 and 5 add them,
// 2 and 3 look up a position by index and by ID, 6 reads a range by index and 7 is findMarker. The
// counts also give the limits for the index checks that follow.
TEST_F(TrackAdapters, MarkerTrackHandsTheHostTheIdFirstAndKeepsIndicesInRange)
{
    auto host = made(new HostMarkerTrack);
    IPtr<IProjectObjectImpl> adapter = IProjectObjectImpl::createAdapter(static_cast<IHostMarkerTrack*>(host.get()));
    ASSERT_NE(dynamic_cast<RemoteVUX::IMarkerTrackImpl*>(adapter.get()), nullptr);

    // addMarker(position, id) and addRange(start, end, id) are one-way and reach the host ID first.
    run(*adapter, IMarkerTrack::iid, 1, args(real(12.5), number(3)));
    run(*adapter, IMarkerTrack::iid, 1, args(real(20.0), number(9)));
    run(*adapter, IMarkerTrack::iid, 5, args(real(1.0), real(4.0), number(7)));
    EXPECT_EQ(host->markers(), (std::vector<std::pair<std::int32_t, double>> { { 3, 12.5 }, { 9, 20.0 } }));
    EXPECT_EQ(host->ranges(), (std::vector<HostMarkerTrack::Range> { { 7, 1.0, 4.0 } }));
    EXPECT_EQ(run(*adapter, IMarkerTrack::iid, 0)->getReturnValue().getInt(), 2);
    EXPECT_EQ(run(*adapter, IMarkerTrack::iid, 4)->getReturnValue().getInt(), 1);

    // Positions come back through the by-reference double; an index outside the host's count
    // answers false, leaves the client's value and never reaches the host.
    struct Case {
        std::int32_t method;
        // An index for method 2, but a marker ID for method 3.
        std::int32_t index;
        bool found;
        // What the by-reference argument must hold afterwards: the marker's position if found,
        // otherwise the -5.0 that was sent in. No marker lies at -5.0, so an argument that was
        // written to by mistake shows up.
        double back;
    };
    // With two markers the valid indices are 0 and 1. The cases take the last valid one, the first
    // value beyond each end and one far outside. ID 9 belongs to the second marker, so it gives
    // the same 20.0 as index 1.
    const Case positions[] = {
        { 2, 1, true, 20.0 }, { 2, -1, false, -5.0 }, { 2, 2, false, -5.0 }, { 2, 1 << 30, false, -5.0 },
        { 3, 9, true, 20.0 }, // by ID
        { 3, 4, false, -5.0 }, // no marker with that ID
    };
    for (const Case& test : positions) {
        IPtr<DispatchMessage> message
            = run(*adapter, IMarkerTrack::iid, test.method, args(number(test.index), byRef(-5.0)), { 1 });
        EXPECT_EQ(message->getReturnValue().getInt(), test.found ? 1 : 0) << test.method << " " << test.index;
        EXPECT_DOUBLE_EQ(message->getArgument(1).getFloat(), test.back) << test.method << " " << test.index;
    }
    // There is one range, so 0 is valid and -1 and 1 are its nearest neighbours outside. Start and
    // end are sent in as -1.0 and -2.0, two different values, so that swapped arguments would be
    // noticed.
    for (std::int32_t index : { 0, -1, 1 }) {
        IPtr<DispatchMessage> range
            = run(*adapter, IMarkerTrack::iid, 6, args(number(index), byRef(-1.0), byRef(-2.0)), { 1, 2 });
        EXPECT_EQ(range->getReturnValue().getInt(), index == 0 ? 1 : 0) << index;
        EXPECT_DOUBLE_EQ(range->getArgument(1).getFloat(), index == 0 ? 1.0 : -1.0) << index;
        EXPECT_DOUBLE_EQ(range->getArgument(2).getFloat(), index == 0 ? 4.0 : -2.0) << index;
    }
    // The 1 comes from the marker position and the 0 from the range. Lookups by ID leave no entry
    // in this list.
    EXPECT_EQ(host->indicesAsked(), (std::vector<std::int32_t> { 1, 0 })) << "only indices in range reach the host";

    const std::int32_t before = host->callCount();
    IPtr<DispatchMessage> found = run(*adapter, IMarkerTrack::iid, 7, args(real(0.0), real(100.0)));
    EXPECT_EQ(found->getReturnValue().getObject(), nullptr) << "findMarker is always null";
    EXPECT_EQ(host->callCount(), before);
}

// Sends the tempo track's methods by number: 0 and 1 read a tempo, 2 and 3 convert with it in
// opposite directions, 4 and 5 set and get the static tempo, 6 and 7 set and get the active state,
// and 8 tells whether the tempo has changed. The second half repeats some of them after the host
// track is gone.
TEST_F(TrackAdapters, TempoTrackForwardsEachMethodToTheHostOperationAfterIt)
{
    auto host = made(new HostTempoTrack);
    host->changeTempo(120.123456789);
    // Clears the mark after the setup has changed the tempo. Method 8 can then start at 0, and its
    // later 1 must come from the setters called through the adapter.
    host->clearTempoChanged();
    IPtr<IProjectObjectImpl> adapter = IProjectObjectImpl::createAdapter(static_cast<IHostTempoTrack*>(host.get()));
    ASSERT_NE(dynamic_cast<RemoteVUX::ITempoTrackImpl*>(adapter.get()), nullptr);

    IPtr<DispatchMessage> atTime = run(*adapter, ITempoTrack::iid, 0, args(real(4.0)));
    // This tempo travels as a 32-bit float, so the expected value is narrowed in the same way and
    // compared exactly. Comparing with 120.123456789 itself would fail.
    EXPECT_EQ(atTime->getReturnValue().getFloat(), static_cast<double>(static_cast<float>(120.123456789)));
    EXPECT_DOUBLE_EQ(host->lastPosition(), 4.0);
    // The conversions use the full double tempo: 30.0 * 120.123456789 / 60.0 is about
    // 60.0617283945. A tempo narrowed to float first would miss this by more than EXPECT_DOUBLE_EQ
    // allows.
    EXPECT_DOUBLE_EQ(
        run(*adapter, ITempoTrack::iid, 2, args(real(30.0)))->getReturnValue().getFloat(), 30.0 * 120.123456789 / 60.0);
    EXPECT_DOUBLE_EQ(
        run(*adapter, ITempoTrack::iid, 3, args(real(60.0)))->getReturnValue().getFloat(), 60.0 * 60.0 / 120.123456789);
    EXPECT_EQ(run(*adapter, ITempoTrack::iid, 8)->getReturnValue().getInt(), 0);

    // The one-way setters change the host's track.
    run(*adapter, ITempoTrack::iid, 4, args(real(96.0)));
    run(*adapter, ITempoTrack::iid, 6, args(number(0)));
    EXPECT_FALSE(host->isTempoTrackActive());
    // 96.0 has an exact float form, so passing through a float loses nothing and an exact
    // comparison holds.
    EXPECT_EQ(run(*adapter, ITempoTrack::iid, 5)->getReturnValue().getFloat(), 96.0);
    EXPECT_EQ(run(*adapter, ITempoTrack::iid, 7)->getReturnValue().getInt(), 0);
    EXPECT_EQ(run(*adapter, ITempoTrack::iid, 1, args(real(8.0)))->getReturnValue().getFloat(), 96.0);
    EXPECT_EQ(run(*adapter, ITempoTrack::iid, 8)->getReturnValue().getInt(), 1);

    // The tempo track is a track too, and its kind comes from the host.
    EXPECT_EQ(textOf(*run(*adapter, IProjectObject::iid, 25)), "tempo|track");
    EXPECT_EQ(run(*adapter, ITrack::iid, 2, args(none(), number(1), none()))->getReturnValue().getInt(), 1);

    // Gone from the host: getters 0.0 or false, setters do nothing.
    adapter->update(static_cast<IHostTempoTrack*>(host.get()), IDependent::kMessageDestroyed);
    EXPECT_EQ(dynamic_cast<RemoteVUX::ITempoTrackImpl*>(adapter.get())->hostTempoTrack(), nullptr);
    run(*adapter, ITempoTrack::iid, 4, args(real(50.0)));
    // Read from the host directly, since the adapter would now answer a default. It is still 96.0,
    // so the 50.0 sent above did not arrive.
    EXPECT_EQ(host->getStaticTempo(), 96.0f);
    EXPECT_EQ(run(*adapter, ITempoTrack::iid, 0, args(real(4.0)))->getReturnValue().getFloat(), 0.0);
    EXPECT_EQ(run(*adapter, ITempoTrack::iid, 2, args(real(4.0)))->getReturnValue().getFloat(), 0.0);
    // The host's last answer to this method was 1, so the 0 is the adapter's default and not a
    // value from the host.
    EXPECT_EQ(run(*adapter, ITempoTrack::iid, 8)->getReturnValue().getInt(), 0);
}

// Gives createAdapter one host object of each kind and checks the class name it picks. An
// interface counts as refused when both ways in refuse it: queryInterface and a dispatched call.
TEST_F(TrackAdapters, FactoryMakesEachAdapterByKindAndEachAnswersItsInterfaces)
{
    auto tempoTrack = made(new HostTempoTrack);
    auto markerTrack = made(new HostMarkerTrack);
    auto track = made(new HostTrack);
    auto marker = made(new HostMarker(1));
    auto event = made(new HostTempoEvent(100.0f, 0));
    auto plain = hostObject();
    struct Case {
        const char* what;
        IHostProjectObject* host;
        const char* className;
        // Interfaces the adapter must hand out; a track of either special kind has to answer
        // ITrack and IProjectObject besides its own. The list is a selection, as is the one for
        // refused interfaces.
        std::vector<FUID> answers;
        std::vector<FUID> refuses;
    };
    const Case cases[] = {
        { "tempo track", tempoTrack.get(), "ITempoTrackImpl",
            { ITempoTrack::iid, ITrack::iid, IProjectObject::iid, Remote::IDispatch::iid },
            { IMarkerTrack::iid, ITempoObject::iid } },
        { "marker track", markerTrack.get(), "IMarkerTrackImpl",
            { IMarkerTrack::iid, ITrack::iid, IProjectObject::iid }, { ITempoTrack::iid } },
        { "track", track.get(), "ITrackImpl", { ITrack::iid, IProjectObject::iid },
            { ITempoTrack::iid, IMarkerTrack::iid } },
        { "marker", marker.get(), "IMarkerObjectImpl", { RemoteVUX::IMarkerObject::iid, IProjectObject::iid },
            { ITrack::iid } },
        { "tempo event", event.get(), "ITempoObjectImpl", { ITempoObject::iid, IProjectObject::iid },
            { ITrack::iid, ITempoTrack::iid } },
        { "plain object", plain.get(), "IProjectObjectImpl", { IProjectObject::iid }, { ITrack::iid } },
    };
    for (const Case& test : cases) {
        IPtr<IProjectObjectImpl> adapter = IProjectObjectImpl::createAdapter(test.host);
        ASSERT_NE(adapter, nullptr) << test.what;
        EXPECT_STREQ(adapter->getClassName(), test.className) << test.what;
        EXPECT_TRUE(adapter->isPublished()) << test.what;
        EXPECT_FALSE(adapter->isTypeOf("FHostClassWrapper", true)) << test.what;
        EXPECT_EQ(adapter->getHostObject(), static_cast<FUnknown*>(test.host)) << test.what;
        for (const FUID& iid : test.answers) {
            void* answered = nullptr;
            EXPECT_EQ(adapter->queryInterface(iid.bytes(), &answered), kResultOk) << test.what;
            if (answered)
                adapter->release(); // the query's reference
        }
        for (const FUID& iid : test.refuses) {
            void* answered = nullptr;
            EXPECT_NE(adapter->queryInterface(iid.bytes(), &answered), kResultOk) << test.what;
            // A call for an interface the adapter does not serve answers 3.
            IPtr<DispatchMessage> message = call(iid, 0);
            // Uses call() and invoke directly, because run would fail the test for an answer other
            // than kDispatchOk.
            EXPECT_EQ(adapter->invoke(*message), Remote::kDispatchNotHandled) << test.what;
        }
        // The first adapter is still held here, so a second one cannot happen to get the same
        // address.
        EXPECT_NE(IProjectObjectImpl::createAdapter(test.host), adapter) << "every call makes a new adapter";
    }
    // The tracks' typed methods reach the typed host interface of the very object.
    IPtr<IProjectObjectImpl> tempoAdapter
        = IProjectObjectImpl::createAdapter(static_cast<IHostProjectObject*>(tempoTrack.get()));
    EXPECT_EQ(dynamic_cast<RemoteVUX::ITempoTrackImpl*>(tempoAdapter.get())->hostTrack().get(),
        static_cast<IHostTrack*>(tempoTrack.get()));
}

// A host object without children gives the client an iterator all the same. Its methods then have
// to answer with their end-of-walk defaults and leave the host's call count as it was.
TEST_F(TrackAdapters, IteratorWithoutHostIteratorWalksNothingAndAsksTheHostNothing)
{
    auto leaf = hostObject();
    IPtr<IProjectObjectImpl> owner = IProjectObjectImpl::createAdapter(leaf.get());
    // This local hides the made() helper for the rest of the test.
    IPtr<DispatchMessage> made = run(*owner, IProjectObject::iid, 21);
    auto* iterator = returned<RemoteVUX::IProjectIteratorImpl>(*made);
    ASSERT_NE(iterator, nullptr);
    // Taken after the iterator exists, so host calls needed to make it are not counted against the
    // walk.
    const std::int32_t calls = leaf->callCount();

    run(*iterator, RemoteVUX::IProjectIterator::iid, 2); // toFirst: ignored
    run(*iterator, RemoteVUX::IProjectIterator::iid, 3); // toLast: ignored
    EXPECT_EQ(run(*iterator, RemoteVUX::IProjectIterator::iid, 0)->getReturnValue().getObject(), nullptr);
    EXPECT_EQ(run(*iterator, RemoteVUX::IProjectIterator::iid, 1)->getReturnValue().getInt(), 1);
    EXPECT_EQ(run(*iterator, RemoteVUX::IProjectIterator::iid, 4)->getReturnValue().getInt(), 0);
    EXPECT_EQ(
        run(*iterator, RemoteVUX::IProjectIterator::iid, 5, args(number(0)))->getReturnValue().getObject(), nullptr);
    EXPECT_EQ(leaf->callCount(), calls);
}

// Looks up children by index with values in and out of range, then checks which of them the host
// was asked for.
TEST_F(TrackAdapters, IteratorIndicesOutsideTheHostsCountNeverReachTheHost)
{
    auto folder = hostObject();
    auto first = hostObject();
    auto second = made(new HostTrack);
    folder->addChild(first.get());
    // Two children, so 0 and 1 are the valid indices. The second is a track, which lets the class
    // name show that the right child was wrapped and that the factory chose by kind.
    folder->addChild(second.get());
    IPtr<IProjectObjectImpl> owner = IProjectObjectImpl::createAdapter(folder.get());
    IPtr<RemoteVUX::IProjectIteratorImpl> iterator = RemoteVUX::IProjectIteratorImpl::create(*owner);

    struct Case {
        std::int32_t index;
        const char* className; // null: no object
    };
    // Both ends are tested with the nearest bad index and an extreme one. The smallest int32 is
    // written as -2147483647 - 1 because 2147483648 does not fit an int before the minus is
    // applied.
    const Case cases[] = {
        { -1, nullptr },
        { 2, nullptr },
        { 1 << 30, nullptr },
        { -2147483647 - 1, nullptr },
        { 1, "ITrackImpl" },
        { 0, "IProjectObjectImpl" },
    };
    for (const Case& test : cases) {
        IPtr<DispatchMessage> message = run(*iterator, RemoteVUX::IProjectIterator::iid, 5, args(number(test.index)));
        auto* found = returned<IProjectObjectImpl>(*message);
        if (!test.className) {
            EXPECT_EQ(found, nullptr) << test.index;
        } else {
            // ASSERT, because the next line dereferences found and must not run with null.
            ASSERT_NE(found, nullptr) << test.index;
            EXPECT_STREQ(found->getClassName(), test.className) << test.index;
        }
    }
    // Of the six indices two reached the host, in the order of the cases: 1 first, then 0.
    EXPECT_EQ(folder->indicesAsked(), (std::vector<std::int32_t> { 1, 0 }));

    // next walks the children through the factory, so a track child is a track adapter.
    auto* walked = returned<IProjectObjectImpl>(*run(*iterator, RemoteVUX::IProjectIterator::iid, 0));
    // The walk starts at the first child, although children were looked up by index before. Those
    // lookups have not moved it on.
    ASSERT_NE(walked, nullptr);
    EXPECT_EQ(walked->getHostObject(), static_cast<FUnknown*>(static_cast<IHostProjectObject*>(first.get())));
}

// Compares two tracks that both have a parent project. The marker track attaches through the
// project adapter and also registers at the host, while the tempo track uses the project adapter
// alone. Both have to be undone completely when the adapters are withdrawn.
TEST_F(TrackAdapters, MarkerTrackInAWrappedProjectIsFollowedThroughItAndDirectly)
{
    auto project = hostObject();
    project->isProject = true;
    auto markerTrack = made(new HostMarkerTrack);
    auto tempoTrack = made(new HostTempoTrack);
    project->addChild(markerTrack.get());
    project->addChild(tempoTrack.get());
    auto projectAdapter = makeObject<TrackProjectStandIn>();
    // The project must be wrapped before a dependent is added below, since that is when a track's
    // adapter looks for its project adapter.
    ASSERT_TRUE(projectAdapter->setHostObject(project.get()));
    auto follower = makeObject<RemoteTest::MessageLog>();

    IPtr<IProjectObjectImpl> markers
        = IProjectObjectImpl::createAdapter(static_cast<IHostProjectObject*>(markerTrack.get()));
    markers->addHostDependent(follower.get());
    EXPECT_EQ(projectAdapter->attached, (std::vector<IProjectObjectImpl*> { markers.get() }));
    EXPECT_TRUE(markers->isAttached()) << "the marker track is registered at the host as well";
    // This one registration is the marker track's own; wrapping the project has added none.
    EXPECT_EQ(m_handler->countDependents(), 1u);

    IPtr<IProjectObjectImpl> tempo
        = IProjectObjectImpl::createAdapter(static_cast<IHostProjectObject*>(tempoTrack.get()));
    tempo->addHostDependent(follower.get());
    EXPECT_EQ(projectAdapter->attached, (std::vector<IProjectObjectImpl*> { markers.get(), tempo.get() }));
    EXPECT_FALSE(tempo->isAttached()) << "a tempo track with a parent goes through its project alone";
    EXPECT_EQ(m_handler->countDependents(), 1u);
    EXPECT_EQ(RemoteVUX::FHostClassWrapper::attachedCount(), 1u);

    // A host change reaches the follower through the direct registration.
    ASSERT_EQ(
        m_handler->triggerUpdates(static_cast<IHostProjectObject*>(markerTrack.get()), IDependent::kMessageChanged),
        kResultOk);
    // One entry, not two: the follower gets the change once even though the marker track is
    // followed in two ways.
    EXPECT_EQ(follower->messages(), (std::vector<std::int32_t> { IDependent::kMessageChanged }));

    // Going away: through the project, and off the host's update handler.
    IProjectObjectImpl* goneMarkers = markers.get();
    IProjectObjectImpl* goneTempo = tempo.get();
    // The order is to remove the dependents, withdraw, and then drop the test's own reference. The
    // counts are checked right afterwards, because detachAll in TearDown would clear away anything
    // left over and hide it.
    markers->removeHostDependent(follower.get());
    tempo->removeHostDependent(follower.get());
    ASSERT_TRUE(markers->withdraw());
    ASSERT_TRUE(tempo->withdraw());
    markers = nullptr;
    tempo = nullptr;
    EXPECT_EQ(projectAdapter->detached, (std::vector<IProjectObjectImpl*> { goneMarkers, goneTempo }));
    EXPECT_EQ(m_handler->countDependents(), 0u);
    EXPECT_EQ(RemoteVUX::FHostClassWrapper::attachedCount(), 0u);
}

// A track without a parent gives no path upwards to its project. The match is made from the other
// side: the project adapter whose own tempo or marker track is this host track gets the
// attachment. Such a track is registered at the host directly as well.
TEST_F(TrackAdapters, TracksWithoutParentAreMatchedByTheirProjectsOwnTracks)
{
    auto project = hostObject();
    project->isProject = true;
    auto tempoTrack = made(new HostTempoTrack);
    auto markerTrack = made(new HostMarkerTrack);
    auto otherTempo = made(new HostTempoTrack);
    // A project adapter of another project, one whose project has no tempo track, and the match.
    auto other = makeObject<TrackProjectStandIn>();
    other->tempoTrack = otherTempo.get();
    auto without = makeObject<TrackProjectStandIn>();
    auto owner = makeObject<TrackProjectStandIn>();
    owner->tempoTrack = tempoTrack.get();
    owner->markerTrack = markerTrack.get();
    // Something of another class that answers the same tracks is no project adapter.
    auto notAProject = makeObject<IProjectObjectImpl>();
    // All three wrap the same host project, so what tells them apart is the tracks they answer,
    // not the object they stand for.
    for (TrackProjectStandIn* adapter : { other.get(), without.get(), owner.get() })
        ASSERT_TRUE(adapter->setHostObject(project.get()));
    auto follower = makeObject<RemoteTest::MessageLog>();

    struct Case {
        const char* what;
        IHostProjectObject* host;
    };
    const Case cases[] = {
        { "tempo track", tempoTrack.get() },
        { "marker track", markerTrack.get() },
    };
    for (const Case& test : cases) {
        // Cleared on each pass so that the list can be compared whole. The detached list is left
        // to grow, which is why its last entry is the one checked.
        owner->attached.clear();
        IPtr<IProjectObjectImpl> adapter = IProjectObjectImpl::createAdapter(test.host);
        adapter->addHostDependent(follower.get());
        EXPECT_EQ(owner->attached, (std::vector<IProjectObjectImpl*> { adapter.get() })) << test.what;
        EXPECT_TRUE(other->attached.empty()) << test.what;
        EXPECT_TRUE(without->attached.empty()) << test.what;
        EXPECT_TRUE(adapter->isAttached()) << test.what << ": registered directly as well";

        // Saves the address for the comparison below, which takes place after the adapter has been
        // let go.
        IProjectObjectImpl* gone = adapter.get();
        adapter->removeHostDependent(follower.get());
        ASSERT_TRUE(adapter->withdraw());
        adapter = nullptr;
        EXPECT_EQ(owner->detached.back(), gone) << test.what;
        EXPECT_FALSE(adapter) << test.what;
        EXPECT_EQ(m_handler->countDependents(), 0u) << test.what;
    }

    // A tempo track whose project nobody wraps is still registered at the host directly.
    auto loose = made(new HostTempoTrack);
    IPtr<IProjectObjectImpl> looseAdapter
        = IProjectObjectImpl::createAdapter(static_cast<IHostProjectObject*>(loose.get()));
    // The list still holds the marker track's entry from the last pass, so the check is that it
    // does not grow, not that it is empty.
    const std::size_t attachedBefore = owner->attached.size();
    looseAdapter->addHostDependent(follower.get());
    EXPECT_TRUE(looseAdapter->isAttached());
    EXPECT_EQ(owner->attached.size(), attachedBefore);
    EXPECT_TRUE(other->attached.empty());
    looseAdapter->removeHostDependent(follower.get());
}

// The track registers directly while it has no parent and is then moved into a project. A tempo
// track with a parent goes through its project alone, so an adapter that judged by the present
// parent when letting go would leave its registration behind. It has to go by what it registered
// earlier.
TEST_F(TrackAdapters, TempoTrackThatGainedAParentStillLeavesTheHostsUpdateHandler)
{
    auto tempoTrack = made(new HostTempoTrack);
    auto* host = static_cast<IHostProjectObject*>(tempoTrack.get());
    IPtr<IProjectObjectImpl> adapter = IProjectObjectImpl::createAdapter(host);
    auto follower = makeObject<RemoteTest::MessageLog>();
    adapter->addHostDependent(follower.get());
    ASSERT_TRUE(adapter->isAttached()) << "no parent, no project: registered directly";

    // The host moves the track into a project that a project adapter wraps.
    auto project = hostObject();
    project->isProject = true;
    // The parent is added after the adapter has attached; done earlier, the track would not be
    // registered directly and the test would prove nothing.
    project->addChild(tempoTrack.get());
    auto projectAdapter = makeObject<TrackProjectStandIn>();
    ASSERT_TRUE(projectAdapter->setHostObject(project.get()));

    adapter->removeHostDependent(follower.get());
    ASSERT_TRUE(adapter->withdraw());
    adapter = nullptr;
    EXPECT_EQ(m_handler->countDependents(), 0u) << "no registration outlives the adapter";
    EXPECT_EQ(RemoteVUX::FHostClassWrapper::attachedCount(), 0u);
    // A registration left behind would be told here, after its adapter was freed.
    static_cast<void>(m_handler->triggerUpdates(host, IDependent::kMessageChanged));
}

// Follows a context to its parent and to its object, and checks that each step gives an adapter
// over the expected host object.
TEST_F(TrackAdapters, ContextsLeadToNewAdaptersAndToTypedObjects)
{
    auto project = hostObject();
    project->isProject = true;
    auto track = made(new HostTrack);
    project->addChild(track.get());
    auto outer = hostContext(project.get(), 0.0);
    // Built by hand because the hostContext helper gives its context no parent. The chain is
    // inner, over the track, then outer, over the project, and it ends there.
    auto inner = made(new HostProjectContext(track.get(), outer.get(), 2.0));
    auto context = RemoteVUX::IProjectContextImpl::create(inner.get());
    const FUID& iid = RemoteVUX::IProjectContext::iid;

    // Each parent call makes a new adapter, and the outermost context has no parent.
    auto* first = returned<RemoteVUX::IProjectContextImpl>(*run(*context, iid, 1));
    auto* second = returned<RemoteVUX::IProjectContextImpl>(*run(*context, iid, 1));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    // The adapters differ in their object IDs too, so they can be told apart by reference and not
    // just by address.
    EXPECT_NE(first->getReference().getObjectID(), second->getReference().getObjectID());
    EXPECT_EQ(first->getHostContext(), static_cast<IHostProjectContext*>(outer.get()));
    // A null return value ends the chain; there is no adapter over an empty context.
    EXPECT_EQ(run(*first, iid, 1)->getReturnValue().getObject(), nullptr);

    // The context's object comes through the factory: a track context gives a track adapter.
    auto* owner = returned<IProjectObjectImpl>(*run(*context, iid, 2));
    ASSERT_NE(owner, nullptr);
    EXPECT_STREQ(owner->getClassName(), "ITrackImpl");
    EXPECT_EQ(owner->getHostObject(), static_cast<FUnknown*>(static_cast<IHostProjectObject*>(track.get())));
}
