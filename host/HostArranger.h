#pragma once

#include "host/FreeValue.h"
#include "host/RefCounted.h"
#include "plugin/hostapi/IHostArranger.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class IUpdateHandler;

// The host's arranger: a play order of sections (a name, a colour as an unsigned 32-bit ARGB number
// and a repeat count) and four values: "ActiveSection" and "NextActiveSection" (the playing and the
// following section's index), "playorderactivate" (0 or 1: whether the play order runs) and
// "playordergridmenu" (the grid menu's choice, 0 to kGridMenuChoices - 1). See HostOperations.h for
// what each operation answers. A change of the play order is told to the arranger's dependents
// (message 1) on the main run loop; the values tell their own dependents.
//
// Threads: any (its state is guarded); dependents are told on the main run loop.
class HostArranger final : public IHostArranger {
public:
    static constexpr std::int32_t kGridMenuChoices = 16;
    static constexpr std::size_t kMaxEntries = 1000;

    struct Section {
        std::u16string name;
        std::uint32_t colour = 0;
        std::int32_t repeats = 0;
    };

    explicit HostArranger(IUpdateHandler* updateHandler);

    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override;
    std::uint32_t addRef() override { return m_refs.addRef(); }
    std::uint32_t release() override;

    ResultCode hostOperation1() override { return kNotImplemented; }
    [[nodiscard]] bool getState() override;
    [[nodiscard]] std::int32_t getEntryCount() override;
    [[nodiscard]] ResultCode getEntry(std::int32_t index, Entry* entry) override;
    [[nodiscard]] std::int32_t getActiveEntry() override;
    [[nodiscard]] std::int32_t getNextEntry() override;
    [[nodiscard]] std::int32_t selectEntry(std::int32_t index) override;
    [[nodiscard]] IValue2* getValue(const char* name) override;
    void restart() override;

    // The console's side: appends a section (false when kMaxEntries are there) and tells of the
    // change; tells of a change without one; makes "ActiveSection" change count times.
    bool addSection(Section section);
    void tellChanged();
    void changeActiveSection(std::int32_t count);
    [[nodiscard]] std::vector<Section> sections();
    // The value that number of the arranger's values has, or empty; and its name.
    [[nodiscard]] HostValues& getValues() { return *m_values; }
    [[nodiscard]] std::string nameOf(const FreeValue& value) const;
    [[nodiscard]] std::int32_t valueOf(const char* name);

private:
    ~HostArranger();

    [[nodiscard]] FreeValue* find(const char* name) const;

    RefCounted m_refs;
    IUpdateHandler* const m_updateHandler; // one reference held
    std::shared_ptr<HostValues> m_values = std::make_shared<HostValues>();
    HostRef<FreeValue> m_activeSection;
    HostRef<FreeValue> m_nextActiveSection;
    HostRef<FreeValue> m_activate;
    HostRef<FreeValue> m_gridMenu;
    std::mutex m_lock;
    std::vector<Section> m_sections;
};
