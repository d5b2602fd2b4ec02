/*
 * Checks that calls packed into messages reach plain C++ methods through the skeletons' dispatch
 * tables, and that results and by-reference arguments travel back the same way. A test builds a
 * message from an interface id, a method index and arguments, hands it straight to the adapter's
 * invoke, then reads the outcome from the message itself. The adapter picks the table by interface
 * id and the skeleton picks the method by index, so the indices used here depend on the order of
 * methods in each interface. Fields on the adapter record which calls arrived and with what
 * values.
 */
#include "remote/interfaces/HostInterfaces.h"
#include "tests/project/support/ProjectTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using namespace ProjectTest;
using Remote::DispatchMessage;

namespace {

// A marker track and tempo adapter of the tests: the host side is a few fields.
class TrackTables : public Remote::Object,
                    public Remote::SkeletonOf<RemoteVUX::IMarkerTrack>,
                    public Remote::SkeletonOf<RemoteVUX::ITempoTrack>,
                    public Remote::SkeletonOf<RemoteVUX::ITempoObject> {
    DECLARE_FOBJECT_CLASS(TrackTables, Remote::Object, "TrackTables")
    DECLARE_FOBJECT_REFCOUNT(Remote::Object)

    // IMarkerTrack: marker 0 sits at 12.5; other indices are unknown and leave the output alone.
    std::int32_t getMarkerCount() override { return 1; }
    // Markers and ranges share one list of pairs, so the id is widened to double; a 32-bit integer
    // fits a double exactly.
    void addMarker(double position, std::int32_t id) override { added.push_back({ position, double(id) }); }
    bool getMarkerPosition(std::int32_t index, double* position) override
    {
        if (index != 0)
            return false;
        *position = 12.5;
        return true;
    }
    bool getMarkerPositionByID(std::int32_t, double*) override { return false; }
    std::int32_t getRangeCount() override { return 0; }
    void addRange(double start, double end, std::int32_t) override { added.push_back({ start, end }); }
    // Ignores the index and writes both outputs, so one call shows whether two by-reference
    // arguments come back in the right order.
    bool getRange(std::int32_t, double* start, double* end) override
    {
        *start = 1.0;
        *end = 2.0;
        return true;
    }
    RemoteVUX::IProjectObject* findMarker(double, double) override { return nullptr; }

    // ITempoTrack
    float getTempoAtTime(double) override { return static_cast<float>(120.123456789); }
    float getTempoAtBeat(double position) override { return static_cast<float>(position); }
    double timeToBeats(double position) override { return position * 2.0; }
    double beatsToTime(double position) override { return position / 2.0; }
    void setStaticTempo(float tempo) override { staticTempo = tempo; }
    float getStaticTempo() override { return staticTempo; }
    void setTempoTrackActive(bool) override { }
    bool isTempoTrackActive() override { return false; }
    bool hasTempoChanged() override { return false; }

    // ITempoObject
    float getTempo() override { return 90.0f; }
    // Writes the same field as setStaticTempo; the separate counter lets a test tell that a
    // rejected message never got here, even if the tempo looks unchanged.
    void setTempo(RemoteVUX::IProjectContext*, float tempo, RemoteVUX::IProjectEdit*) override
    {
        ++tempoCalls;
        staticTempo = tempo;
    }
    std::int32_t getType() override { return 2; }
    void setType(RemoteVUX::IProjectContext*, std::int32_t, RemoteVUX::IProjectEdit*) override { }

    // The interface queries are tried in turn and the first match ends the chain; an id that none
    // of them answers goes to the base class.
    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override
    {
        if (answerQuery<RemoteVUX::IMarkerTrack>(this, iid, object)
            || answerQuery<RemoteVUX::ITempoTrack>(this, iid, object)
            || answerQuery<RemoteVUX::ITempoObject>(this, iid, object))
            return kResultOk;
        return Object::queryInterface(iid, object);
    }
    // A method index means something only within one interface, so the id has to be compared
    // first: index 1 is setTempo under ITempoObject but belongs to another method under
    // IMarkerTrack. The calls name their skeleton because all three bases bring a dispatch of
    // their own. An id outside the three is reported as not handled.
    Remote::DispatchResult invoke(DispatchMessage& message) override
    {
        if (message.getInterfaceID() == RemoteVUX::IMarkerTrack::iid)
            return SkeletonOf<RemoteVUX::IMarkerTrack>::dispatch(message);
        if (message.getInterfaceID() == RemoteVUX::ITempoTrack::iid)
            return SkeletonOf<RemoteVUX::ITempoTrack>::dispatch(message);
        if (message.getInterfaceID() == RemoteVUX::ITempoObject::iid)
            return SkeletonOf<RemoteVUX::ITempoObject>::dispatch(message);
        return Remote::kDispatchNotHandled;
    }

    std::vector<std::pair<double, double>> added;
    float staticTempo = 0.0f;
    int tempoCalls = 0;
};

} // namespace

TEST(ProjectInterfaceTables, ByReferenceDoublesComeBackAndKeepTheClientsValue)
{
    auto adapter = makeObject<TrackTables>();
    struct Case {
        std::int32_t index;
        // The value placed in the by-reference slot before the call; it differs from 12.5 in each
        // case, so a write by the host can be told from a value left alone.
        double sent;
        std::int64_t result;
        double back;
    };
    const Case cases[] = {
        { 0, 3.0, 1, 12.5 }, // written by the host
        { 5, 3.0, 0, 3.0 }, // the host answered false without writing: the client's own value
        { -7, -1.0, 0, -1.0 },
    };
    for (const Case& test : cases) {
        IPtr<DispatchMessage> message = call(RemoteVUX::IMarkerTrack::iid, 2, [&] {
            std::vector<IPtr<CmVariant>> list;
            list.push_back(number(test.index));
            return list;
        }());
        // The position is appended separately because it needs the by-reference flag, which the
        // plain argument list above does not set. It becomes argument 1, after the index.
        message->addArgument(real(test.sent).take(), true);
        ASSERT_EQ(adapter->invoke(*message), Remote::kDispatchOk) << test.index;
        // The bool result is read as an integer: true gives 1 and false gives 0. A false answer is
        // still a successful dispatch, hence kDispatchOk in all three cases.
        EXPECT_EQ(message->getReturnValue().getInt(), test.result) << test.index;
        EXPECT_DOUBLE_EQ(message->getArgument(1).getFloat(), test.back) << test.index;
    }
    // Method 6 is getRange: argument 0 is the index, arguments 1 and 2 are the start and end. Both
    // are sent as 0.0, so 1.0 and 2.0 can only come from the host method.
    IPtr<DispatchMessage> range = call(RemoteVUX::IMarkerTrack::iid, 6, [] {
        std::vector<IPtr<CmVariant>> list;
        list.push_back(number(0));
        return list;
    }());
    range->addArgument(real(0.0).take(), true);
    range->addArgument(real(0.0).take(), true);
    ASSERT_EQ(adapter->invoke(*range), Remote::kDispatchOk);
    EXPECT_DOUBLE_EQ(range->getArgument(1).getFloat(), 1.0);
    EXPECT_DOUBLE_EQ(range->getArgument(2).getFloat(), 2.0);
}

TEST(ProjectInterfaceTables, OneWayMethodsAndFloats)
{
    auto adapter = makeObject<TrackTables>();
    // setTempo is one-way: accepted without a result; a wrong count reaches nothing.
    IPtr<DispatchMessage> tempo = call(RemoteVUX::ITempoObject::iid, 1, [] {
        std::vector<IPtr<CmVariant>> list;
        // The empty variants fill the context and edit slots; without them the argument count
        // would not match setTempo's three parameters.
        list.push_back(none());
        list.push_back(real(133.5));
        list.push_back(none());
        return list;
    }());
    ASSERT_EQ(adapter->invoke(*tempo), Remote::kDispatchOk);
    // The peek shows that no return value was stored at all, which is different from an empty or
    // zero one.
    EXPECT_EQ(tempo->peekReturnValue(), nullptr);
    EXPECT_FLOAT_EQ(adapter->staticTempo, 133.5f);
    IPtr<DispatchMessage> short_ = call(RemoteVUX::ITempoObject::iid, 1, [] {
        std::vector<IPtr<CmVariant>> list;
        list.push_back(real(99.0));
        return list;
    }());
    // One argument instead of three is refused before the method runs, so the call counter below
    // stays at 1 from the first message.
    EXPECT_EQ(adapter->invoke(*short_), Remote::kDispatchWrongArguments);
    EXPECT_EQ(adapter->tempoCalls, 1);

    // A float result travels as a double of float precision.
    IPtr<DispatchMessage> atTime = call(RemoteVUX::ITempoTrack::iid, 0, [] {
        std::vector<IPtr<CmVariant>> list;
        list.push_back(real(4.0));
        return list;
    }());
    ASSERT_EQ(adapter->invoke(*atTime), Remote::kDispatchOk);
    EXPECT_EQ(atTime->getReturnValue().getKind(), CmVariant::kFloat);
    // Exact equality is intended: the float widens to double without change, so the result must
    // equal the constant rounded once to float. The next check proves that the rounding happened,
    // since the full double would differ.
    EXPECT_EQ(atTime->getReturnValue().getFloat(), static_cast<double>(static_cast<float>(120.123456789)));
    EXPECT_NE(atTime->getReturnValue().getFloat(), 120.123456789);

    // addRange (5) is one-way with three arguments; index 9 is beyond the table.
    IPtr<DispatchMessage> addRange = call(RemoteVUX::IMarkerTrack::iid, 5, [] {
        std::vector<IPtr<CmVariant>> list;
        list.push_back(real(1.0));
        list.push_back(real(4.0));
        list.push_back(number(3));
        return list;
    }());
    ASSERT_EQ(adapter->invoke(*addRange), Remote::kDispatchOk);
    // Comparing the whole list also shows that the call arrived once; the third argument, 3, is
    // accepted but not recorded.
    EXPECT_EQ(adapter->added, (std::vector<std::pair<double, double>> { { 1.0, 4.0 } }));
    // ITempoTrack has nine methods here, indices 0 to 8, so 9 is the first index past the end. The
    // answer is "not handled", not "wrong arguments".
    IPtr<DispatchMessage> beyond = call(RemoteVUX::ITempoTrack::iid, 9);
    EXPECT_EQ(adapter->invoke(*beyond), Remote::kDispatchNotHandled);
}
