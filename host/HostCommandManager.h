#pragma once

#include "host/RefCounted.h"
#include "plugin/hostapi/IHostCommandManager.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

// The host's command list: a fixed table of categories and their commands (see HostOperations.h).
// Every index it is given is checked against the table: an index outside it answers an error (or
// a count of 0) and is logged as refused. Each command run, and each one refused, is logged.
//
// Threads: any; the log listener is called on the calling thread.
class HostCommandManager final : public IHostCommandManager {
public:
    using Listener = std::function<void(const std::string& line)>;

    struct Command {
        const char* name;
        const char16_t* title;
    };
    struct Category {
        const char* name;
        const char16_t* title;
        std::vector<Command> commands;
    };
    // The table.
    [[nodiscard]] static const std::vector<Category>& table();

    HostCommandManager() = default;

    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override;
    std::uint32_t addRef() override { return m_refs.addRef(); }
    std::uint32_t release() override;

    ResultCode hostOperation1() override { return kNotImplemented; }
    ResultCode hostOperation2() override { return kNotImplemented; }
    ResultCode hostOperation3() override { return kNotImplemented; }
    ResultCode hostOperation4() override { return kNotImplemented; }
    ResultCode executeCommand(const char* category, const char* command) override;
    ResultCode hostOperation6() override { return kNotImplemented; }
    [[nodiscard]] std::int32_t countCategories() override;
    [[nodiscard]] ResultCode getCategoryName(std::int32_t category, const char** name) override;
    [[nodiscard]] std::int32_t findCategory(const char* name) override;
    ResultCode hostOperation10() override { return kNotImplemented; }
    [[nodiscard]] std::int32_t countCommands(std::int32_t category) override;
    [[nodiscard]] ResultCode getCommandName(std::int32_t category, std::int32_t command, const char** name) override;
    ResultCode hostOperation13() override { return kNotImplemented; }
    [[nodiscard]] std::int32_t findCommand(std::int32_t category, const char* name) override;
    ResultCode hostOperation15() override { return kNotImplemented; }
    [[nodiscard]] ResultCode getCategoryTitle(std::int32_t category, const char16_t** title) override;
    [[nodiscard]] ResultCode getCommandTitle(
        std::int32_t category, std::int32_t command, const char16_t** title) override;

    // Told every log line ("command run: CATEGORY / NAME", "command unknown: ...", "command
    // manager: refused index ..."); none removes it.
    void setListener(Listener listener);
    // How many calls the manager answered (every operation counts), and how many indices it refused.
    [[nodiscard]] std::int64_t countCalls() const;
    [[nodiscard]] std::int64_t countRefusedIndices() const;

private:
    ~HostCommandManager() = default;

    void log(const std::string& line);
    // The category of that index, or null (the refusal logged).
    [[nodiscard]] const Category* categoryAt(std::int32_t category, const char* operation);
    void counted();
    void refuse(std::int32_t index, const char* operation);

    RefCounted m_refs;
    mutable std::mutex m_lock;
    Listener m_listener;
    std::int64_t m_calls = 0;
    std::int64_t m_refused = 0;
};
