/*
 * Plays the host's side of a plugin in memory, so that a test can switch what is offered and then
 * look at what arrived. The context object holds an update handler and a settings store by raw
 * pointer and hands them to the test as references. Both helpers start with a count of one, like
 * the context itself, and all three count through atomics. Several operations answer inline with a
 * fixed result and record nothing.
 */
#pragma once

#include "core/base/IDependent.h"
#include "core/base/IHostClasses.h"
#include "core/base/IUpdateHandler.h"
#include "files/settings/IDefaultPool3.h"
#include "plugin/hostapi/IApplicationInfo.h"
#include "plugin/hostapi/IUserInterfaceProvider.h"
#include "tests/plugin/support/FakeHostValue.h"

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace PluginTest {

// A host's update handler that records its registrations and tells its dependents on request.
class FakeUpdateHandler final : public IUpdateHandler {
public:
    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override;
    std::uint32_t addRef() override { return ++m_count; }
    std::uint32_t release() override;
    [[nodiscard]] ResultCode addDependent(FUnknown* object, IDependent* dependent) override;
    [[nodiscard]] ResultCode removeDependent(FUnknown* object, IDependent* dependent) override;
    [[nodiscard]] ResultCode triggerUpdates(FUnknown* object, std::int32_t message) override;
    // Deferred updates are refused and nothing is queued for later.
    [[nodiscard]] ResultCode deferUpdates(FUnknown*, std::int32_t) override { return kNotImplemented; }

    [[nodiscard]] std::size_t registrations() const;
    [[nodiscard]] std::size_t registrationsOf(IDependent* dependent) const;

private:
    // Starts at one for whoever creates the object. The increment is atomic, so addRef may run on
    // several threads at once.
    std::atomic<std::uint32_t> m_count { 1 };
    mutable std::mutex m_lock;
    // An entry is a pair of raw pointers and holds no reference by itself. A vector also lets the
    // same pair stand in it more than once.
    std::vector<std::pair<FUnknown*, IDependent*>> m_dependents;
};

// A settings store in memory.
class FakeSettings final : public IDefaultPool3 {
public:
    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override;
    std::uint32_t addRef() override { return ++m_count; }
    std::uint32_t release() override;
    bool setInt(const char* group, const char* key, std::int32_t value) override;
    bool getInt(const char* group, const char* key, std::int32_t* value) override;
    bool setFloat(const char*, const char*, double) override { return false; }
    // Answers false without writing to the output, so the caller's double keeps its earlier
    // content.
    bool getFloat(const char*, const char*, double*) override { return false; }
    bool setString(const char* group, const char* key, const char* text) override;
    const char* getString(const char* group, const char* key) override;
    bool setObject(const char*, const char*, FUnknown*) override { return false; }
    FUnknown* getObject(const char*, const char*) override { return nullptr; }
    bool setWideString(const char* group, const char* key, const char16_t* text) override;
    const char16_t* getWideString(const char* group, const char* key) override;
    bool setWideStringAlt(const char*, const char*, const char16_t*) override { return false; }
    const char16_t* getWideStringAlt(const char*, const char*) override { return nullptr; }

    // Two strings form the key and compare as a pair. A std::map does not move its entries on
    // insert, so a pointer into one text outlives the adding of others, but not a change to that
    // text.
    std::map<std::pair<std::string, std::string>, std::string> texts;
    std::map<std::pair<std::string, std::string>, std::u16string> wideTexts;

private:
    std::atomic<std::uint32_t> m_count { 1 };
};

// The host's context: what it offers is switched by the flags.
class FakeHost final : public IHostClasses, public IApplicationInfo, public IUserInterfaceProvider {
public:
    // The switches are plain members without a lock, so set them before another thread can query
    // the host.
    bool offersApplicationInfo = true;
    bool offersUserInterface = true;
    ResultCode skinResult = kResultOk;
    bool offersSettings = true;
    std::string lastSkinName;

    FakeHost();
    ~FakeHost();

    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override;
    // One override serves all three base interfaces, so references taken through different
    // interfaces land in the same count.
    std::uint32_t addRef() override { return ++m_count; }
    std::uint32_t release() override { return --m_count; } // lives on the test's stack
    [[nodiscard]] ResultCode createInstance(const TUID& classId, FUnknown** object) override;

    [[nodiscard]] const char16_t* getApplicationName() override { return u"Fake Host"; }
    [[nodiscard]] const char16_t* getApplicationVersion() override { return u"2.0"; }

    ResultCode hostOperation1() override { return kNotImplemented; }
    [[nodiscard]] ResultCode loadSkin(void*, const char* name) override;
    ResultCode hostOperation3() override { return kNotImplemented; }
    ResultCode hostOperation4() override { return kNotImplemented; }
    ResultCode hostOperation5() override { return kNotImplemented; }
    ResultCode hostOperation6() override { return kNotImplemented; }
    ResultCode hostOperation7() override { return kNotImplemented; }
    // Reports success although no view is made, and reads none of its arguments.
    [[nodiscard]] ResultCode createView(const char*, FUnknown*, void*) override { return kResultOk; }

    [[nodiscard]] FakeUpdateHandler& updateHandler() { return *m_updateHandler; }
    [[nodiscard]] FakeSettings& settings() { return *m_settings; }
    // The last value made for the host value's class ID (a new one each time), or null.
    [[nodiscard]] FakeHostValue* lastValue() const { return m_lastValue; }
    // References the device holds on this object (its own count minus the test's).
    [[nodiscard]] std::uint32_t referencesHeld() const { return m_count.load() - 1; }

private:
    // The first reference is the test's own, and referencesHeld() subtracts it: two addRef calls
    // make the count 3 and the answer 2. At zero that subtraction would wrap.
    std::atomic<std::uint32_t> m_count { 1 };
    // Neither pointer has an initialiser, so the constructor must set both before updateHandler()
    // or settings() dereferences them.
    FakeUpdateHandler* m_updateHandler;
    FakeSettings* m_settings;
    FakeHostValue* m_lastValue = nullptr; // one reference held
};

} // namespace PluginTest
