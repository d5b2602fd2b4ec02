#pragma once

#include "host/RefCounted.h"
#include "project/hostapi/IHostMeter.h"
#include "project/hostapi/IHostProjectObject.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

class HostProjectContext;

// The stand-in host's project model: objects with kinds, a title, flags, a colour, children and a
// parent, the iterators over their children and the contexts positions are given in. A project
// is an object that also answers the host project ID. Each object counts the calls it answered,
// so a caller can see whether the host was reached.
//
// Threads: set up on one thread before others call it; afterwards only the counters change.
//
// The typed host objects (tracks, the tempo and marker tracks and their events, HostTracks.h)
// derive from it and answer their own interfaces beside it.
class HostProjectObject : public IHostColorObject {
public:
    HostProjectObject() = default;

    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override;
    std::uint32_t addRef() override { return m_refs.addRef(); }
    std::uint32_t release() override;

    // Setting up.
    // The kinds the kind test answers true for ("audio", "track", "vca", ...).
    std::set<std::string> kinds;
    std::u16string title;
    bool selected = false;
    bool muted = false;
    std::int32_t priority = 0;
    std::int32_t vertical = 0;
    std::uint32_t changeFlags = 0;
    // Positions in a context: the context's offset is added to the start and end.
    double startPos = 0.0;
    double duration = 0.0;
    double dataOffset = 0.0;
    // Without a colour the object does not answer the colour interface.
    std::optional<std::uint32_t> colour;
    // What select answers.
    std::int32_t selectResult = 0;
    // Answers the host project ID as well.
    bool isProject = false;
    // The project this object is the project-object side of (borrowed; its owner clears it before
    // it goes): the project ID and FUnknown are answered with it, so the two sides are one object.
    FUnknown* projectFace = nullptr;
    // Further host IDs the object answers (track, marker, ...), as the adapters' factory asks.
    std::vector<FUID> alsoAnswers;
    // Without children the object gives no child iterator.
    bool hasChildren = false;
    // The count the child iterators give; by default the number of children.
    std::optional<std::int32_t> childCount;
    // Objects getObject hands out by index (borrowed from this object).
    std::vector<HostRef<HostProjectObject>> related;

    // Adds a child (a reference added) and becomes its parent.
    void addChild(HostProjectObject* child);
    [[nodiscard]] const std::vector<HostRef<HostProjectObject>>& children() const { return m_children; }
    [[nodiscard]] HostProjectObject* parent() const { return m_parent; }
    // How many operations the plug-in called on this object.
    [[nodiscard]] std::int32_t callCount() const { return m_calls.load(); }
    // The context of the last positional call, or null.
    [[nodiscard]] IHostProjectContext* lastContext() const { return m_lastContext.load(); }
    // Every index the plug-in asked of this object's child iterators (getAt), in order.
    [[nodiscard]] std::vector<std::int32_t> indicesAsked() const;

    // IHostProjectObject
    [[nodiscard]] bool isOfKind(const char* kind) override;
    [[nodiscard]] std::uint32_t getChangeFlags() override;
    [[nodiscard]] FUnknown* getObject(std::int32_t index) override;
    void hostOperation4() override { }
    void hostOperation5() override { }
    void hostOperation6() override { }
    void hostOperation7() override { }
    [[nodiscard]] const char16_t* getTitle() override;
    void hostOperation9() override { }
    [[nodiscard]] bool isSelected() override;
    [[nodiscard]] std::int32_t select(IHostProjectContext* context, bool state) override;
    [[nodiscard]] bool isMuted() override;
    void hostOperation13() override { }
    [[nodiscard]] std::int32_t getPriority() override;
    void hostOperation15() override { }
    [[nodiscard]] std::int32_t getVertical() override;
    void hostOperation17() override { }
    [[nodiscard]] double getStartPos(IHostProjectContext* context) override;
    void hostOperation19() override { }
    [[nodiscard]] double getDuration(IHostProjectContext* context) override;
    void hostOperation21() override { }
    [[nodiscard]] double getEndPos(IHostProjectContext* context) override;
    void hostOperation23() override { }
    [[nodiscard]] double getDataOffset(IHostProjectContext* context) override;
    void hostOperation25() override { }
    [[nodiscard]] IHostObjectIterator* createChildIterator() override;
    [[nodiscard]] FUnknown* getParent() override;
    // IHostColorObject
    [[nodiscard]] std::int32_t getColor(IHostProjectContext* context, std::uint32_t* colour) override;

    // The indices asked of the child iterators, shared with them.
    struct AskedIndices {
        std::mutex lock;
        std::vector<std::int32_t> indices;
    };

protected:
    virtual ~HostProjectObject();
    void counted() { ++m_calls; }

private:
    [[nodiscard]] double offsetOf(IHostProjectContext* context);

    RefCounted m_refs;
    std::vector<HostRef<HostProjectObject>> m_children;
    HostProjectObject* m_parent = nullptr;
    std::atomic<std::int32_t> m_calls { 0 };
    std::atomic<IHostProjectContext*> m_lastContext { nullptr };
    std::shared_ptr<AskedIndices> m_askedIndices = std::make_shared<AskedIndices>();
};

// Walks a snapshot of an object's children.
class HostObjectIterator final : public IHostObjectIterator {
public:
    // Indices asked by getAt are noted in asked, when given.
    HostObjectIterator(std::vector<HostRef<HostProjectObject>> children, std::int32_t count,
        std::shared_ptr<HostProjectObject::AskedIndices> asked = nullptr);

    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override;
    std::uint32_t addRef() override { return m_refs.addRef(); }
    std::uint32_t release() override;

    [[nodiscard]] FUnknown* next() override;
    [[nodiscard]] bool isDone() override;
    void toFirst() override { m_position = 0; }
    void toLast() override { m_position = m_children.size(); }
    [[nodiscard]] std::int32_t getCount() override { return m_count; }
    [[nodiscard]] FUnknown* getAt(std::int32_t index) override;

private:
    ~HostObjectIterator() = default;

    RefCounted m_refs;
    std::vector<HostRef<HostProjectObject>> m_children;
    std::int32_t m_count = 0;
    std::size_t m_position = 0;
    std::shared_ptr<HostProjectObject::AskedIndices> m_asked;
};

// A frame for positions: the object it belongs to, its enclosing context and the offset of its
// positions within that context.
class HostProjectContext final : public IHostProjectContext {
public:
    HostProjectContext(HostProjectObject* object, HostProjectContext* parent, double offset);

    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override;
    std::uint32_t addRef() override { return m_refs.addRef(); }
    std::uint32_t release() override;

    [[nodiscard]] double getOffset() const { return m_offset; }

    // A new context of the object within this one (offset 0), one reference for the caller; null
    // for an object that is no host project object of this host.
    [[nodiscard]] IHostProjectContext* getContextFor(FUnknown* object) override;
    [[nodiscard]] IHostProjectContext* getParentContext() override { return m_parent.get(); }
    [[nodiscard]] FUnknown* getObject() override { return m_object.get(); }
    [[nodiscard]] double toParentPosition(double position) override { return position + m_offset; }
    [[nodiscard]] double fromParentPosition(double position) override { return position - m_offset; }

private:
    ~HostProjectContext() = default;

    RefCounted m_refs;
    HostRef<HostProjectObject> m_object;
    HostRef<HostProjectContext> m_parent;
    double m_offset = 0.0;
};

// A meter whose reading the host sets.
class HostMeter final : public IHostMeterReading {
public:
    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override;
    std::uint32_t addRef() override { return m_refs.addRef(); }
    std::uint32_t release() override;

    void setReading(float reading) { m_reading.store(reading); }

    void hostOperation1() override { }
    void hostOperation2() override { }
    void hostOperation3() override { }
    void hostOperation4() override { }
    void hostOperation5() override { }
    void hostOperation6() override { }
    void hostOperation7() override { }
    void hostOperation8() override { }
    void hostOperation9() override { }
    void hostOperation10() override { }
    void hostOperation11() override { }
    void hostOperation12() override { }
    void hostOperation13() override { }
    void hostOperation14() override { }
    void hostOperation15() override { }
    void hostOperation16() override { }
    void hostOperation17() override { }
    void hostOperation18() override { }
    void hostOperation19() override { }
    void hostOperation20() override { }
    void hostOperation21() override { }
    void hostOperation22() override { }
    void hostOperation23() override { }
    void hostOperation24() override { }
    void hostOperation25() override { }
    [[nodiscard]] float getNormalized() override { return m_reading.load(); }

private:
    ~HostMeter() = default;

    RefCounted m_refs;
    std::atomic<float> m_reading { 0.0f };
};

// The host's own meter scale (see HostOperations.h): a reading r gives the position r / 2 + 0.25
// for the arguments 7 and 0, and -1 for any other. It keeps the arguments of its last call.
class HostMeterScale final : public IHostMeterScale {
public:
    static constexpr double kOtherArguments = -1.0;

    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override;
    std::uint32_t addRef() override { return m_refs.addRef(); }
    std::uint32_t release() override;

    void hostOperation1() override { }
    void hostOperation2() override { }
    void hostOperation3() override { }
    void hostOperation4() override { }
    void hostOperation5() override { }
    void hostOperation6() override { }
    void hostOperation7() override { }
    void hostOperation8() override { }
    void hostOperation9() override { }
    [[nodiscard]] double toPosition(std::int32_t kind, std::int32_t variant, double reading) override;

    struct Call {
        std::int32_t kind = 0;
        std::int32_t variant = 0;
        double reading = 0.0;
    };
    [[nodiscard]] Call lastCall() const;
    [[nodiscard]] std::int32_t callCount() const { return m_calls.load(); }

private:
    ~HostMeterScale() = default;

    RefCounted m_refs;
    std::atomic<std::int32_t> m_calls { 0 };
    std::atomic<std::int32_t> m_lastKind { 0 };
    std::atomic<std::int32_t> m_lastVariant { 0 };
    std::atomic<double> m_lastReading { 0.0 };
};
