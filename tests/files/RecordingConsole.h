#pragma once

#include "files/console/FConsole.h"

#include <memory>
#include <string>
#include <vector>

namespace TestSupport {

// A console of a given size that keeps what is done to it, as lines of text in a log the test
// owns (so the log outlives the console): "write:TEXT" (UTF-8), "line:ROW", "cursor:COLUMN,ROW",
// "swap".
class RecordingConsole : public FConsole {
public:
    using Log = std::vector<std::string>;

    explicit RecordingConsole(std::shared_ptr<Log> log, std::int32_t width = 80, std::int32_t height = 25)
        : m_log(std::move(log))
        , m_width(width)
        , m_height(height)
    { }

    std::int32_t write(const char16_t* text) override
    {
        String bytes(text);
        if (!bytes.convertTo8Bit(CodePage::UTF8))
            return 0;
        m_log->push_back("write:" + std::string(bytes.text8()));
        return String(text).length();
    }
    [[nodiscard]] char16_t readChar() override { return 0; }
    void getSize(std::int32_t& width, std::int32_t& height) const override
    {
        width = m_width;
        height = m_height;
    }
    void startLine(std::int32_t row) override { m_log->push_back("line:" + std::to_string(row)); }
    std::int32_t swapColors() override
    {
        m_log->push_back("swap");
        return FConsole::swapColors();
    }
    void getCursor(std::int32_t& column, std::int32_t& row) const override
    {
        column = 3;
        row = 7;
    }
    void setCursor(std::int32_t column, std::int32_t row) override
    {
        m_log->push_back("cursor:" + std::to_string(column) + "," + std::to_string(row));
    }
    [[nodiscard]] IPtr<CmObject> clone() const override { return {}; }

private:
    std::shared_ptr<Log> m_log;
    std::int32_t m_width;
    std::int32_t m_height;
};

} // namespace TestSupport
