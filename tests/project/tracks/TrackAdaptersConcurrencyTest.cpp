/*
 * Races dispatched calls on a tempo track, a tempo event and a marker track adapter against the
 * message that their host objects are being destroyed. Four worker threads send calls through
 * callOn while the test thread gives each adapter kMessageDestroyed. The workers report a bad
 * answer through one shared atomic flag, which is read after they have been joined. The same calls
 * are then repeated on the test thread, where the defaults alone are right.
 */
#include "host/HostTracks.h"
#include "project/tracks/IMarkerTrackImpl.h"
#include "project/tracks/ITempoObjectImpl.h"
#include "project/tracks/ITempoTrackImpl.h"
#include "tests/project/support/ProjectTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace ProjectTest;
using Remote::DispatchMessage;
using RemoteVUX::IProjectObjectImpl;

namespace {

class TrackAdaptersConcurrency : public RemoteTest::FreshLocalNode { };

// An argument below 0.0 stands for a call without arguments, so the default of -1.0 sends an empty
// list. A negative value therefore cannot be sent through this helper.
IPtr<DispatchMessage> callOn(Remote::Object& adapter, const FUID& iid, std::int32_t method, double argument = -1.0)
{
    std::vector<IPtr<CmVariant>> list;
    if (argument >= 0.0)
        list.push_back(real(argument));
    IPtr<DispatchMessage> message = call(iid, method, std::move(list));
    EXPECT_EQ(adapter.invoke(*message), Remote::kDispatchOk);
    return message;
}

} // namespace

// Calls on worker threads while the host says the objects go away: every answer is the host's or
// the default, and nothing is used after the adapters let go of it.
TEST_F(TrackAdaptersConcurrency, HostObjectsGoingAwayDuringCalls)
{
    auto tempoTrack = HostRef<HostTempoTrack>::adopt(new HostTempoTrack);
    tempoTrack->changeTempo(90.0);
    auto event = HostRef<HostTempoEvent>::adopt(new HostTempoEvent(75.0f, 4));
    auto markerTrack = HostRef<HostMarkerTrack>::adopt(new HostMarkerTrack);
    markerTrack->addMarker(1, 8.0);
    IPtr<IProjectObjectImpl> tempo
        = IProjectObjectImpl::createAdapter(static_cast<IHostProjectObject*>(tempoTrack.get()));
    IPtr<IProjectObjectImpl> tempoEvent
        = IProjectObjectImpl::createAdapter(static_cast<IHostProjectObject*>(event.get()));
    IPtr<IProjectObjectImpl> markers
        = IProjectObjectImpl::createAdapter(static_cast<IHostProjectObject*>(markerTrack.get()));
    ASSERT_NE(tempo, nullptr);
    ASSERT_NE(tempoEvent, nullptr);
    ASSERT_NE(markers, nullptr);

    std::atomic<bool> wrong { false };
    std::atomic<int> started { 0 };
    std::vector<std::thread> callers;
    for (int t = 0; t < 4; ++t) {
        callers.emplace_back([&] {
            ++started;
            for (int i = 0; i < 400; ++i) {
                const double bpm = callOn(*tempo, RemoteVUX::ITempoTrack::iid, 0, 1.0)->getReturnValue().getFloat();
                const std::int64_t type
                    = callOn(*tempoEvent, RemoteVUX::ITempoObject::iid, 2)->getReturnValue().getInt();
                const std::int64_t count = callOn(*markers, RemoteVUX::IMarkerTrack::iid, 0)->getReturnValue().getInt();
                // Each answer may fall on either side of the let-go. The three adapters let go one
                // after another, so a pass with bpm 0.0, type 4 and count 1 is right too.
                if ((bpm != 90.0 && bpm != 0.0) || (type != 4 && type != -1) || (count != 1 && count != 0))
                    wrong = true;
            }
        });
    }
    // Waits until all four workers have entered their lambda; without it the messages could be
    // sent before any thread runs.
    while (started.load() < 4)
        std::this_thread::yield();
    tempo->update(static_cast<IHostTempoTrack*>(tempoTrack.get()), IDependent::kMessageDestroyed);
    tempoEvent->update(static_cast<IHostTempoEvent*>(event.get()), IDependent::kMessageDestroyed);
    markers->update(static_cast<IHostMarkerTrack*>(markerTrack.get()), IDependent::kMessageDestroyed);
    // The lambdas capture the adapters and counters by reference, so the threads must end before
    // these locals do.
    for (std::thread& caller : callers)
        caller.join();

    EXPECT_FALSE(wrong.load());
    EXPECT_EQ(tempo->getHostObject(), nullptr);
    EXPECT_EQ(callOn(*tempo, RemoteVUX::ITempoTrack::iid, 0, 1.0)->getReturnValue().getFloat(), 0.0);
    EXPECT_EQ(callOn(*tempoEvent, RemoteVUX::ITempoObject::iid, 2)->getReturnValue().getInt(), -1);
    EXPECT_EQ(callOn(*markers, RemoteVUX::IMarkerTrack::iid, 0)->getReturnValue().getInt(), 0);
}
