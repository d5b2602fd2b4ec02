#pragma once

#include "core/base/IReference.h"

#include <cstdint>

class String;

// The host's menu and key commands. Installed in the application environment; called on the main
// thread. The meaning of the numbers belongs to the host that installs it.
class ICommandManager : public Core::IReference {
public:
    // The host's number for the command (0 when it knows none).
    virtual std::int32_t registerCommand(const String& category, const String& name) = 0;
    virtual void unregisterCommand(std::int32_t commandId) = 0;
    virtual std::int32_t findCommand(const String& category, const String& name) = 0;
    virtual std::int32_t countCommands() = 0;
    // Runs the command; non-zero when the host handled it.
    virtual std::int32_t interpretCommand(std::int32_t commandId) = 0;
    virtual std::int32_t isCommandEnabled(std::int32_t commandId) = 0;
    virtual void beginCommandGroup() = 0;
    virtual void endCommandGroup() = 0;
    virtual void suspendCommands() = 0;
    virtual void resumeCommands() = 0;
    // The key the command is bound to (0 when none).
    virtual std::int32_t getCommandKey(std::int32_t commandId) = 0;
};
