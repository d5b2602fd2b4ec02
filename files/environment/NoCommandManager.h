/*
 * Accepts every command call without keeping any state, and answers 0 wherever a number is due.
 */
#pragma once

#include "core/base/Reference.h"
#include "files/environment/ICommandManager.h"

// Knows no commands: the application environment's command manager until a host installs its own.
class NoCommandManager final : public Core::Reference<ICommandManager> {
public:
    // Both texts are dropped, so findCommand still answers 0 for a pair that was just registered.
    std::int32_t registerCommand(const String&, const String&) override { return 0; }
    void unregisterCommand(std::int32_t) override { }
    std::int32_t findCommand(const String&, const String&) override { return 0; }
    std::int32_t countCommands() override { return 0; }
    std::int32_t interpretCommand(std::int32_t) override { return 0; }
    std::int32_t isCommandEnabled(std::int32_t) override { return 0; }
    // Groups and suspensions are not counted, so unbalanced begin and end calls have no effect
    // here.
    void beginCommandGroup() override { }
    void endCommandGroup() override { }
    void suspendCommands() override { }
    void resumeCommands() override { }
    std::int32_t getCommandKey(std::int32_t) override { return 0; }
};
