#pragma once

#include "host/HeadlessUserInterface.h"
#include "host/RefCounted.h"

#include <optional>
#include <string>

class IPlugDevice;

// The console's setup-view commands (see HostOperations.h): "setup open", "setup show",
// "setup set NAME VALUE", "setup apply", "setup close". The view lives in a window of its own
// until it is closed or the commands go.
//
// Threads: the main thread.
class SetupCommands {
public:
    SetupCommands();
    ~SetupCommands();
    SetupCommands(const SetupCommands&) = delete;
    SetupCommands& operator=(const SetupCommands&) = delete;

    // What the command prints (lines ending in "\n"), or nothing when the line is no setup command.
    [[nodiscard]] std::optional<std::string> run(IPlugDevice& device, const std::string& line);
    // Lets the open view go (before the device terminates).
    void close();

    // The lines "setup show" prints for a view.
    [[nodiscard]] static std::string describe(const HeadlessView& view, bool edited);
    // UTF-16 to UTF-8 and back; a text that is not UTF-8 gives nothing.
    [[nodiscard]] static std::string utf8Of(const std::u16string& text);
    [[nodiscard]] static std::optional<std::u16string> utf16Of(const std::string& text);

private:
    class Owner;

    std::string set(const std::string& name, const std::string& value);
    std::string apply(IPlugDevice& device);

    HeadlessWindow m_window;
    Owner* m_owner; // one reference held
};
