#pragma once

#include "core/base/FUnknown.h"

#include <cstdint>

// The host's command list: categories by index and name, the commands of each, their titles, and
// the execution of a command by category and name. Made through IHostClasses with kClassId, one
// reference for the caller. Texts handed out stay the host's (valid until the next call); the
// caller copies them at once. Names are 8-bit, titles 16-bit text, all zero-terminated. The
// unnamed operations are the host's own; the plug-in never calls them.
//
// Threads: any; several callers at once.
class IHostCommandManager : public FUnknown {
public:
    static constexpr FUID kClassId { 0x0BE41FFD, 0xB3594C96, 0x8F5E80F4, 0x9AD84303 };
    static constexpr FUID iid = kClassId;

    virtual ResultCode hostOperation1() = 0;
    virtual ResultCode hostOperation2() = 0;
    virtual ResultCode hostOperation3() = 0;
    virtual ResultCode hostOperation4() = 0;
    // 5: runs the command; kResultOk when it ran.
    virtual ResultCode executeCommand(const char* category, const char* command) = 0;
    virtual ResultCode hostOperation6() = 0;
    // 7, 8, 9: the categories. Out texts: kResultOk and the host's text, or an error and null.
    [[nodiscard]] virtual std::int32_t countCategories() = 0;
    [[nodiscard]] virtual ResultCode getCategoryName(std::int32_t category, const char** name) = 0;
    // Negative when unknown.
    [[nodiscard]] virtual std::int32_t findCategory(const char* name) = 0;
    virtual ResultCode hostOperation10() = 0;
    // 11, 12: the commands of a category.
    [[nodiscard]] virtual std::int32_t countCommands(std::int32_t category) = 0;
    [[nodiscard]] virtual ResultCode getCommandName(std::int32_t category, std::int32_t command, const char** name) = 0;
    virtual ResultCode hostOperation13() = 0;
    // 14: negative when unknown.
    [[nodiscard]] virtual std::int32_t findCommand(std::int32_t category, const char* name) = 0;
    virtual ResultCode hostOperation15() = 0;
    // 16, 17: the titles.
    [[nodiscard]] virtual ResultCode getCategoryTitle(std::int32_t category, const char16_t** title) = 0;
    [[nodiscard]] virtual ResultCode getCommandTitle(
        std::int32_t category, std::int32_t command, const char16_t** title)
        = 0;

protected:
    ~IHostCommandManager() = default;
};
