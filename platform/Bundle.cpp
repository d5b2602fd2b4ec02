/*
 * Answers questions about a bundle folder by reading the disk on each call, with failures showing
 * up as empty or shorter results and not as errors.
 */
#include "platform/Bundle.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <system_error>

namespace Platform {

Bundle::Bundle(std::string folder)
    : m_folder(std::move(folder))
{
    // Stopping at one character keeps the root "/" from becoming empty.
    while (m_folder.size() > 1 && m_folder.back() == '/')
        m_folder.pop_back();
}

std::vector<std::string> Bundle::copyLocalizations() const
{
    constexpr std::string_view kSuffix = ".lproj";
    std::vector<std::string> names;
    std::error_code error;
    std::filesystem::directory_iterator entries(std::filesystem::path(m_folder) / "Contents" / "Resources", error);
    // A read error midway ends the loop, and the names gathered so far are still sorted and
    // returned.
    for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        const std::string name = entries->path().filename().string();
        std::error_code typeError;
        // The size test rejects a folder named just ".lproj", which would give an empty name;
        // "en.lproj" gives "en".
        if (name.size() > kSuffix.size() && name.ends_with(kSuffix) && entries->is_directory(typeError))
            names.push_back(name.substr(0, name.size() - kSuffix.size()));
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string Bundle::copyVersion() const
{
    constexpr std::string_view kKey = "BundleVersion=";
    const std::filesystem::path file = std::filesystem::path(m_folder) / "Contents" / "Info.txt";
    std::error_code error;
    const std::uintmax_t sizeBytes = std::filesystem::file_size(file, error);
    if (error || sizeBytes > kMaxInfoBytes)
        return {};
    std::ifstream input(file, std::ios::binary);
    std::string line;
    while (std::getline(input, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // The first matching line wins, and the key must start it: "BundleVersion=1.2" gives
        // "1.2", but a leading space prevents the match.
        if (line.starts_with(kKey))
            return line.substr(kKey.size());
    }
    return {};
}

} // namespace Platform
