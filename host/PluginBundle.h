#pragma once

#include "services/components/IPluginFactory3.h"

#include <ostream>
#include <string>

// A plug-in bundle as the host loads it: NAME.bundle/Contents/Linux/NAME.so opened with the
// system's loader, told its loader handle through "bundleEntry", asked for its factory through
// "GetPluginFactory"; unloaded in the opposite order ("bundleExit", then the handle closed).
//
// Threads: the main thread.
class PluginBundle {
public:
    PluginBundle() = default;
    ~PluginBundle();
    PluginBundle(const PluginBundle&) = delete;
    PluginBundle& operator=(const PluginBundle&) = delete;

    // False, with the reason, when the folder holds no binary, the loader refuses it, an entry point
    // is missing or bundleEntry refuses; nothing stays loaded then.
    [[nodiscard]] bool load(const std::string& bundleFolder, std::string& error);
    // Releases the factory, calls bundleExit and closes the handle; nothing when not loaded.
    void unload();

    [[nodiscard]] bool isLoaded() const { return m_handle != nullptr; }
    [[nodiscard]] void* getHandle() const { return m_handle; }
    [[nodiscard]] const std::string& getFolder() const { return m_folder; }
    // Borrowed; null when not loaded.
    [[nodiscard]] IPluginFactory* getFactory() const { return m_factory; }

    // The factory walk: the factory record, every class in all its forms, and what the factory
    // answers for records out of range.
    void list(std::ostream& out) const;

    // The first class of the device category, made and asked for the interface: the interface
    // with one reference for the caller, or null with the reason.
    [[nodiscard]] void* createDevice(const TUID& interfaceId, std::string& error) const;

private:
    void* m_handle = nullptr;
    std::string m_folder;
    IPluginFactory* m_factory = nullptr;
    using BundleExit = bool (*)();
    BundleExit m_bundleExit = nullptr;
};
