#pragma once

#include "host/RefCounted.h"
#include "project/hostapi/IHostDevice.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class FreeValue;
class HostDeviceTree;
class HostMeter;
class HostValues;
class IUpdateHandler;

// The meters of one device, given by its value "meter".
class HostMeterList final : public IHostMeterList {
public:
    explicit HostMeterList(std::shared_ptr<HostDeviceTree> tree);

    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override;
    std::uint32_t addRef() override { return m_refs.addRef(); }
    std::uint32_t release() override;

    // Adds a meter holding the reading.
    void addMeter(float reading);

    [[nodiscard]] std::int32_t getMeterCount() override;
    // An index outside 0 to count - 1 is logged ("no such index") and answers null.
    [[nodiscard]] FUnknown* getMeter(std::int32_t index) override;

private:
    ~HostMeterList();

    RefCounted m_refs;
    std::weak_ptr<HostDeviceTree> m_tree;
    std::vector<HostRef<HostMeter>> m_meters;
};

// One device of the host's tree: a name (backslashes, duplicates and names differing in case are
// all allowed), a title, texts, one value "volume" (index 0) made on first use, children (a
// child slot may be empty: the host answers null for it) and, when it has meters, the value
// "meter" giving its meter list. Its number is its place in the order the tree made its devices,
// from 1; its path is the names from the top joined by "/".
//
// The title, text, path and text-pair getters answer in the tree's one shared buffer, valid until
// the next of them: the tree's overlap detector reports any two of them running at once.
//
// Threads: any; the tree's lock guards the children.
class HostDevice final : public IHostDevice {
public:
    HostDevice(std::shared_ptr<HostDeviceTree> tree, std::string name, std::u16string title);

    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override;
    std::uint32_t addRef() override { return m_refs.addRef(); }
    std::uint32_t release() override;

    // Setting up (before clients call). A null child makes an empty slot.
    void addChild(HostDevice* child);
    [[nodiscard]] HostMeterList& addMeterList();
    std::vector<std::u16string> texts;

    [[nodiscard]] const std::string& name() const { return m_name; }
    [[nodiscard]] std::string path() const;
    // Whether the host removed the device from its tree.
    [[nodiscard]] bool isRemoved() const { return m_removed.load(); }

    [[nodiscard]] const char* getName() override;
    [[nodiscard]] const char16_t* getTitle() override;
    [[nodiscard]] std::int32_t getNumber() override;
    // The number of the child at the index; 0 for none.
    [[nodiscard]] std::int32_t getNumberAt(std::int32_t index) override;
    // The text at the index; an empty text for none.
    [[nodiscard]] const char16_t* getTextAt(std::int32_t index) override;
    // "volume" (a free value) or "meter" (the meter list), one reference for the caller.
    [[nodiscard]] FUnknown* getValue(const char* name) override;
    // Index 0 is "volume"; any other answers null, a negative one logged ("no such index").
    [[nodiscard]] FUnknown* getValueAt(std::int32_t index) override;
    [[nodiscard]] std::int32_t getChildCount() override;
    // An index outside 0 to count - 1 is logged ("no such index") and answers null.
    [[nodiscard]] FUnknown* getChild(std::int32_t index) override;
    [[nodiscard]] const char* getPath() override;
    // "NAME FIRST,SECOND".
    [[nodiscard]] const char16_t* getTextAtPair(std::int32_t first, std::int32_t second) override;

private:
    friend class HostDeviceTree;
    ~HostDevice();

    RefCounted m_refs;
    std::weak_ptr<HostDeviceTree> m_tree;
    const std::string m_name;
    const std::u16string m_title;
    const std::int32_t m_number;
    HostDevice* m_parent = nullptr; // guarded by the tree's lock
    std::vector<HostRef<HostDevice>> m_children; // guarded by the tree's lock
    HostRef<HostMeterList> m_meters;
    std::mutex m_valueLock;
    HostRef<FreeValue> m_volume;
    std::atomic<bool> m_removed { false };
};

// The host's device list over the tree's top-level devices.
class HostDeviceList final : public IHostDeviceList {
public:
    explicit HostDeviceList(std::shared_ptr<HostDeviceTree> tree);

    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override;
    std::uint32_t addRef() override { return m_refs.addRef(); }
    std::uint32_t release() override;

    [[nodiscard]] std::int32_t getDeviceCount() override;
    // An index outside 0 to count - 1 is logged ("no such index") and answers null.
    [[nodiscard]] FUnknown* getDevice(std::int32_t index) override;
    // The number of the first top-level device of the name; 0 for none.
    [[nodiscard]] std::int32_t getNumberFor(const char* name) override;
    // The top-level device of the name that comes after index others of it; null for none.
    [[nodiscard]] FUnknown* getDeviceFor(const char* name, std::int32_t index) override;

private:
    ~HostDeviceList() = default;

    RefCounted m_refs;
    std::weak_ptr<HostDeviceTree> m_tree;
};

// The host's devices: the top-level devices and their trees, the shared text buffer of the
// devices' text getters with its overlap detector, and the host's log of what a caller asked
// wrongly (an index that is no index of the host's, overlapping shared-buffer calls).
//
// Threads: any; removal runs on the main thread and tells the going-away notices there.
class HostDeviceTree : public std::enable_shared_from_this<HostDeviceTree> {
public:
    using Log = std::function<void(const std::string& line)>;
    // The longest text of the shared buffer (longer ones are cut).
    static constexpr std::size_t kSharedBufferUnits = 256;

    // The tree tells going-away notices through the update handler (borrowed; it outlives the
    // tree) and makes the devices' values among the host's values.
    HostDeviceTree(IUpdateHandler* updateHandler, std::shared_ptr<HostValues> values);
    ~HostDeviceTree();

    // The stand-in host's devices (see HostOperations.h), made the first time.
    void fillWithSample();
    // A new device (one reference for the caller), numbered next.
    [[nodiscard]] HostDevice* makeDevice(std::string name, std::u16string title);
    // Adds a top-level device (a reference added).
    void addTopLevel(HostDevice* device);

    // Removes the device of the path from the tree: every device of its subtree, the deepest
    // first, is told going away (message 2) to its dependents, then the tree lets go of it.
    // Whether a device had that path.
    [[nodiscard]] bool remove(const std::string& path);

    // Lines logged since the tree was made (at most kMaxLogLines, the oldest dropped) and the
    // listener that hears them as they come (the console prints them).
    static constexpr std::size_t kMaxLogLines = 1000;
    void setLog(Log log);
    [[nodiscard]] std::vector<std::string> logLines() const;
    void log(const std::string& line);

    // How often two shared-buffer calls ran at once, and how often the list's number was asked.
    [[nodiscard]] std::int32_t overlapCount() const { return m_overlaps.load(); }
    [[nodiscard]] std::int32_t numberForCalls() const { return m_numberForCalls.load(); }
    void countNumberFor() { ++m_numberForCalls; }

    // The shared buffer filled with the text, one unit at a time while the detector watches:
    // a second call that enters meanwhile is reported.
    [[nodiscard]] const char16_t* shareText(const std::u16string& text, std::int32_t operation);
    [[nodiscard]] const char* sharePath(const std::string& path, std::int32_t operation);

    // Guards every device's children and parent.
    [[nodiscard]] std::mutex& lock() const { return m_lock; }
    [[nodiscard]] std::vector<HostRef<HostDevice>> topLevel() const;
    [[nodiscard]] IUpdateHandler* updateHandler() const { return m_updateHandler; }
    [[nodiscard]] const std::shared_ptr<HostValues>& values() const { return m_values; }
    [[nodiscard]] std::int32_t nextNumber() { return ++m_lastNumber; }

private:
    // Marks the entry of a shared-buffer operation; reports an overlap.
    void enterShared(std::int32_t operation);
    void leaveShared();
    [[nodiscard]] HostRef<HostDevice> findLocked(const std::string& path) const;
    void tellGoing(HostDevice& device);

    IUpdateHandler* const m_updateHandler;
    const std::shared_ptr<HostValues> m_values;
    mutable std::mutex m_lock;
    std::vector<HostRef<HostDevice>> m_topLevel;
    bool m_filled = false;
    std::atomic<std::int32_t> m_lastNumber { 0 };

    std::atomic<std::int32_t> m_inside { 0 };
    std::atomic<std::int32_t> m_insideOperation { 0 };
    std::atomic<std::int32_t> m_overlaps { 0 };
    std::atomic<std::int32_t> m_numberForCalls { 0 };
    char16_t m_text[kSharedBufferUnits] {};
    char m_path[kSharedBufferUnits] {};

    mutable std::mutex m_logLock;
    std::vector<std::string> m_logLines;
    Log m_log;
};
