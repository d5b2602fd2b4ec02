#pragma once

#include "core/base/IPersistentState.h"
#include "objects/IComponentSource.h"

#include <atomic>
#include <cstdint>

namespace TestSupport {

// A component that is no FObject: it answers FUnknown and IPersistentState only, saves its level
// as the integer "level" and loads it back (a set without "level" is refused). Counts its living
// instances, so that tests see every reference given back.
class PlainComponent final : public IPersistentState {
public:
    static constexpr FUID kClassId { 0x11111111, 0x22222222, 0x33333333, 0x44444444 };

    explicit PlainComponent(std::int64_t level = 0);

    ResultCode queryInterface(const TUID& iid, void** object) override;
    std::uint32_t addRef() override { return ++m_count; }
    std::uint32_t release() override;

    ResultCode getClassID(TUID& classId) override;
    ResultCode saveState(IAttributes* attributes) override;
    ResultCode loadState(IAttributes* attributes) override;

    [[nodiscard]] std::int64_t level() const { return m_level; }
    [[nodiscard]] std::uint32_t count() const { return m_count; }
    [[nodiscard]] static int living() { return s_living; }

private:
    ~PlainComponent() { --s_living; }

    std::atomic<std::uint32_t> m_count { 1 };
    std::int64_t m_level;
    static inline int s_living = 0;
};

// Knows PlainComponent alone, by its class ID; installed as the component source for its lifetime.
class PlainComponentSource final : public IComponentSource {
public:
    PlainComponentSource() { installComponentSource(this); }
    ~PlainComponentSource() { uninstallComponentSource(this); }
    PlainComponentSource(const PlainComponentSource&) = delete;
    PlainComponentSource& operator=(const PlainComponentSource&) = delete;

    bool registerComponent(const char*, const char*, std::int32_t, CreateFunction, const FUID*) override
    {
        return false;
    }
    std::int32_t countComponents(const char*) override { return 0; }
    bool getClassId(const char*, std::int32_t, FUID&) const override { return false; }
    IPtr<FUnknown> createInstance(FUnknown*, const char*, std::int32_t) const override { return nullptr; }
    IPtr<FUnknown> createInstanceByClassID(FUnknown*, const FUID&) const override { return nullptr; }
    IPtr<FUnknown> createUnknownByClassID(const FUID& classId, bool wrapped) const override;
    FUnknown* getPluginContext() const override { return nullptr; }
};

} // namespace TestSupport
