#pragma once

#include "core/base/FUnknown.h"

#include <cstdint>

// The host's project model as the project adapters call it. The IDs are the host's; the
// operations are numbered after the three of FUnknown, and the ones the adapters never call keep
// their slots under plain names. Objects handed back without a note are borrowed: valid while the
// object that gave them lives.
//
// Threads: the host answers on any thread.

class IHostProjectContext;
class IHostObjectIterator;

// Any object of a host project (track, part, event, marker, folder, channel).
class IHostProjectObject : public FUnknown {
public:
    static constexpr FUID iid { 0x7A6F999F, 0xBDBC4BCC, 0xAC403DAB, 0xACE8A171 };

    // 1: whether the object is of the kind (8-bit text, borrowed for the call).
    [[nodiscard]] virtual bool isOfKind(const char* kind) = 0;
    // 2: what changed since the host last cleared it; 0 unchanged.
    [[nodiscard]] virtual std::uint32_t getChangeFlags() = 0;
    // 3: a related object by index, or null.
    [[nodiscard]] virtual FUnknown* getObject(std::int32_t index) = 0;
    virtual void hostOperation4() = 0;
    virtual void hostOperation5() = 0;
    virtual void hostOperation6() = 0;
    virtual void hostOperation7() = 0;
    // 8: the title, UTF-16, owned by the host: read at once.
    [[nodiscard]] virtual const char16_t* getTitle() = 0;
    virtual void hostOperation9() = 0;
    // 10, 11: the selection; select answers the host's result code.
    [[nodiscard]] virtual bool isSelected() = 0;
    [[nodiscard]] virtual std::int32_t select(IHostProjectContext* context, bool state) = 0;
    // 12: muted.
    [[nodiscard]] virtual bool isMuted() = 0;
    virtual void hostOperation13() = 0;
    // 14, 16: the priority and the vertical value.
    [[nodiscard]] virtual std::int32_t getPriority() = 0;
    virtual void hostOperation15() = 0;
    [[nodiscard]] virtual std::int32_t getVertical() = 0;
    virtual void hostOperation17() = 0;
    // 18, 20, 22, 24: positions in the context (borrowed for the call).
    [[nodiscard]] virtual double getStartPos(IHostProjectContext* context) = 0;
    virtual void hostOperation19() = 0;
    [[nodiscard]] virtual double getDuration(IHostProjectContext* context) = 0;
    virtual void hostOperation21() = 0;
    [[nodiscard]] virtual double getEndPos(IHostProjectContext* context) = 0;
    virtual void hostOperation23() = 0;
    [[nodiscard]] virtual double getDataOffset(IHostProjectContext* context) = 0;
    virtual void hostOperation25() = 0;
    // 26: a new iterator over the children, one reference for the caller (caller releases); null
    // when the object has none.
    [[nodiscard]] virtual IHostObjectIterator* createChildIterator() = 0;
    // 27: the parent, or null.
    [[nodiscard]] virtual FUnknown* getParent() = 0;

protected:
    ~IHostProjectObject() = default;
};

// The colour of a project object, queried from the object; the slots before it are the
// project-object operations.
class IHostColorObject : public IHostProjectObject {
public:
    static constexpr FUID iid { 0x744BD8D2, 0x50424DB1, 0xB182EE91, 0x03928774 };

    // 28: 0 and the colour (bits 24-31 alpha, 16-23 red, 8-15 green, 0-7 blue) in *colour; any
    // other answer when the object has no colour in the context.
    [[nodiscard]] virtual std::int32_t getColor(IHostProjectContext* context, std::uint32_t* colour) = 0;

protected:
    ~IHostColorObject() = default;
};

// Walks the children of one project object.
class IHostObjectIterator : public FUnknown {
public:
    // 1: the next child, or null at the end.
    [[nodiscard]] virtual FUnknown* next() = 0;
    // 2: whether next would answer null.
    [[nodiscard]] virtual bool isDone() = 0;
    // 3, 4: to the first or behind the last child.
    virtual void toFirst() = 0;
    virtual void toLast() = 0;
    // 5: how many children.
    [[nodiscard]] virtual std::int32_t getCount() = 0;
    // 6: the child at the index, or null.
    [[nodiscard]] virtual FUnknown* getAt(std::int32_t index) = 0;

protected:
    ~IHostObjectIterator() = default;
};

// The frame in which the host gives positions of project objects.
class IHostProjectContext : public FUnknown {
public:
    // 1: the context of the object (borrowed for the call), one reference for the caller; or null.
    [[nodiscard]] virtual IHostProjectContext* getContextFor(FUnknown* object) = 0;
    // 2: the enclosing context, or null (the outermost).
    [[nodiscard]] virtual IHostProjectContext* getParentContext() = 0;
    // 3: the object the context belongs to, or null.
    [[nodiscard]] virtual FUnknown* getObject() = 0;
    // 4, 5: a position to and from the enclosing context.
    [[nodiscard]] virtual double toParentPosition(double position) = 0;
    [[nodiscard]] virtual double fromParentPosition(double position) = 0;

protected:
    ~IHostProjectContext() = default;
};

// The IDs the adapter factory asks host objects for, in the order it asks. Only the ID matters
// here; the operations behind them belong to the project, track, tempo and marker adapters.
namespace HostProjectIds {
// A whole project.
inline constexpr FUID kProject { 0x5354D6AC, 0xC0D44532, 0xB1BDA33E, 0x229B9F3D };
inline constexpr FUID kTempoTrack { 0x0B690540, 0xC24D11D5, 0xBECC00A0, 0xC9A636BC };
inline constexpr FUID kMarkerTrack { 0xE9C743A1, 0x6C484AFA, 0x99BC24C0, 0x81225239 };
inline constexpr FUID kTrack { 0xAE3A033C, 0x70E04568, 0x87150F35, 0xA8A446F2 };
inline constexpr FUID kMarker { 0x0499AB46, 0x4C5F463D, 0x9BAF00E7, 0x04B52D35 };
inline constexpr FUID kTempoEvent { 0x744BA1A4, 0x81F44B37, 0xB0702929, 0xFB512527 };
} // namespace HostProjectIds
