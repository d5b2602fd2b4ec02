#pragma once

#include "host/RefCounted.h"
#include "plugin/hostapi/IUserInterfaceProvider.h"

#include <functional>
#include <set>
#include <string>

// The host's user-interface provider without a screen: it loads a plug-in's skin (checks that it is
// well-formed XML and notes its views' names) and "creates" a view when the skin names it. What
// it answers is in HostOperations.h.
//
// Threads: the main thread.
class HeadlessUserInterface final : public IUserInterfaceProvider {
public:
    // The bundle folder of a loader handle, empty when the host loaded no bundle with it.
    using BundleFolderOf = std::function<std::string(void* handle)>;

    explicit HeadlessUserInterface(BundleFolderOf bundleFolderOf);

    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override;
    std::uint32_t addRef() override { return m_refs.addRef(); }
    std::uint32_t release() override;

    ResultCode hostOperation1() override { return kNotImplemented; }
    [[nodiscard]] ResultCode loadSkin(void* bundle, const char* name) override;
    ResultCode hostOperation3() override { return kNotImplemented; }
    ResultCode hostOperation4() override { return kNotImplemented; }
    ResultCode hostOperation5() override { return kNotImplemented; }
    ResultCode hostOperation6() override { return kNotImplemented; }
    ResultCode hostOperation7() override { return kNotImplemented; }
    [[nodiscard]] ResultCode createView(const char* viewName, FUnknown* controller, void* parent) override;

    // Why the last loadSkin failed; empty after a success.
    [[nodiscard]] const std::string& getLastError() const { return m_lastError; }
    // Reads and checks a skin file: true and the names its elements carry, or false and the reason.
    [[nodiscard]] static bool readSkin(const std::string& path, std::set<std::string>& names, std::string& error);

private:
    ~HeadlessUserInterface();

    RefCounted m_refs;
    BundleFolderOf m_bundleFolderOf;
    bool m_loaded = false;
    std::set<std::string> m_names;
    std::string m_lastError;
};
