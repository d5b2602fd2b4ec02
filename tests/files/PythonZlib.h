#pragma once

#include "tests/support/TemporaryFolder.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <unistd.h>

namespace TestSupport {

// The zlib module of the system's Python, run as a separate process: an independent zlib user
// to check our streams against. Data goes through files in a private temporary folder.
class PythonZlib {
public:
    // zlib.compress at the zlib level (0-9, -1 default).
    std::optional<std::string> compress(const std::string& data, int level)
    {
        return run(data, "zlib.compress(d, " + std::to_string(level) + ")");
    }
    // zlib.decompress: empty when Python finds the data damaged.
    std::optional<std::string> decompress(const std::string& data) { return run(data, "zlib.decompress(d)"); }

private:
    std::optional<std::string> run(const std::string& input, const std::string& expression)
    {
        if (m_folder.path().empty())
            return std::nullopt;
        const auto in = m_folder.path() / "in";
        const auto out = m_folder.path() / "out";
        std::filesystem::remove(out);
        std::ofstream(in, std::ios::binary).write(input.data(), std::streamsize(input.size()));
        const std::string command = "/usr/bin/python3 -c \"import sys, zlib; d = open(sys.argv[1], 'rb').read(); "
                                    "open(sys.argv[2], 'wb').write("
            + expression + ")\" '" + in.string() + "' '" + out.string() + "' 2>/dev/null";
        if (std::system(command.c_str()) != 0)
            return std::nullopt;
        std::ifstream result(out, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(result), std::istreambuf_iterator<char>());
    }

    TemporaryFolder m_folder;
};

} // namespace TestSupport
