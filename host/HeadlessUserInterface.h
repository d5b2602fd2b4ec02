#pragma once

#include "host/RefCounted.h"
#include "plugin/hostapi/IUserInterfaceProvider.h"

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class IPlugController;

// A named element of a skin's view: the name the controller knows the control by, the element's
// type ("Switch", "TextField", "Label", "Table"...) and whether its text is hidden (secret="true").
struct SkinControl {
    std::string name;
    std::string element;
    bool secret = false;
};

// A view built around a controller: the controller and, for each named element of the view, the
// control the controller handed out (empty when it had none), each with a reference.
//
// Threads: the main thread.
class HeadlessView {
public:
    struct Control {
        SkinControl element;
        FUnknown* control = nullptr; // one reference held, or null
    };

    HeadlessView(FUnknown* controller, const std::vector<SkinControl>& elements);
    ~HeadlessView();
    HeadlessView(const HeadlessView&) = delete;
    HeadlessView& operator=(const HeadlessView&) = delete;

    [[nodiscard]] FUnknown* getController() const { return m_controller; }
    [[nodiscard]] const std::vector<Control>& getControls() const { return m_controls; }
    // The control of the element of that name, or null.
    [[nodiscard]] const Control* find(const std::string& name) const;

private:
    FUnknown* m_controller; // one reference held
    std::vector<Control> m_controls;
};

// The window a headless host hands to a view's maker as its parent: the view built into it lives
// until the window lets it go.
struct HeadlessWindow {
    std::unique_ptr<HeadlessView> view;
};

// The host's user-interface provider without a screen: it loads a plug-in's skin (checks that it is
// well-formed XML and notes its views' names and their named elements) and "creates" a view when
// the skin names it: given a controller and a window (a HeadlessWindow) it builds the view into
// the window. What it answers is in HostOperations.h.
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
    // Also the named elements of each view ("View" elements), in the order written.
    [[nodiscard]] static bool readSkin(const std::string& path, std::set<std::string>& names,
        std::map<std::string, std::vector<SkinControl>>& views, std::string& error);

private:
    ~HeadlessUserInterface();

    RefCounted m_refs;
    BundleFolderOf m_bundleFolderOf;
    bool m_loaded = false;
    std::set<std::string> m_names;
    std::map<std::string, std::vector<SkinControl>> m_views;
    std::string m_lastError;
};
