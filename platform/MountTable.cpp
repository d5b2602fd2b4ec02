/*
 * Turns the kernel's mount list into records and answers questions about a device or a path. The
 * text goes line by line through parseLine, and a line it cannot read is dropped without stopping
 * the rest. A volume's source can then go to isRemovableDevice, which finds the whole disk through
 * sysfs. Nothing is cached, so a call sees the system as it is at that time.
 */
#include "platform/MountTable.h"

#include <fstream>
#include <sstream>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace Platform {

namespace {

// mountinfo writes blank, tab, newline and backslash in names as a backslash and three octal digits.
std::string unescapeMountText(const std::string& text)
{
    auto isOctal = [](char c) { return c >= '0' && c <= '7'; };
    std::string plain;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Without three octal digits after it, a backslash stays an ordinary character. "\040"
        // gives 0, 4 and 0: 4 shifted left by 3 is 32, a blank.
        if (text[i] == '\\' && i + 3 < text.size() && isOctal(text[i + 1]) && isOctal(text[i + 2])
            && isOctal(text[i + 3])) {
            plain += char(((text[i + 1] - '0') << 6) | ((text[i + 2] - '0') << 3) | (text[i + 3] - '0'));
            i += 3;
        } else {
            plain += text[i];
        }
    }
    return plain;
}

// "36 35 98:0 /mnt1 /mnt2 rw,noatime master:1 - ext3 /dev/root rw,errors=continue": the mount
// point is the fifth field; after the "-" come the type and the source.
std::optional<MountedVolume> parseLine(const std::string& line)
{
    std::istringstream fields(line);
    std::string id, parent, device, root, mountPoint, options;
    if (!(fields >> id >> parent >> device >> root >> mountPoint >> options))
        return std::nullopt;
    // The number of optional fields before the "-" varies and may be zero, so they are read past
    // until it turns up.
    std::string field;
    while (fields >> field && field != "-") { }
    MountedVolume volume;
    if (field != "-" || !(fields >> volume.fileSystemType >> volume.source))
        return std::nullopt;
    // Unescaped only after the split: a blank restored earlier would cut a name into two fields.
    volume.mountPoint = unescapeMountText(mountPoint);
    volume.fileSystemType = unescapeMountText(volume.fileSystemType);
    volume.source = unescapeMountText(volume.source);
    if (volume.mountPoint.empty() || volume.mountPoint.front() != '/')
        return std::nullopt;
    return volume;
}

// A file that does not open gives an empty line, which isRemovableDevice takes as not removable.
std::string readFirstLine(const std::string& file)
{
    std::ifstream stream(file);
    std::string line;
    std::getline(stream, line);
    return line;
}

// The name becomes part of a sysfs path, where a slash or a dot name would lead to another folder.
bool isPlainDeviceName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

} // namespace

std::vector<MountedVolume> parseMountInfo(const std::string& text)
{
    std::vector<MountedVolume> volumes;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (auto volume = parseLine(line))
            volumes.push_back(std::move(*volume));
    }
    return volumes;
}

std::vector<MountedVolume> readMountTable()
{
    std::ifstream stream("/proc/self/mountinfo");
    if (!stream)
        return {};
    std::ostringstream text;
    text << stream.rdbuf();
    return parseMountInfo(text.str());
}

bool isRemovableDevice(const std::string& source)
{
    static constexpr std::string_view kDevices = "/dev/";
    if (source.rfind(kDevices, 0) != 0)
        return false;
    const std::string disk = wholeDiskOf(source.substr(kDevices.size()));
    return !disk.empty() && readFirstLine("/sys/class/block/" + disk + "/removable") == "1";
}

std::string wholeDiskOf(const std::string& deviceName)
{
    if (!isPlainDeviceName(deviceName))
        return {};
    const std::string entry = "/sys/class/block/" + deviceName;
    std::ifstream device(entry + "/dev");
    if (!device)
        return {};
    // A partition's entry lies inside its disk's folder.
    std::ifstream partition(entry + "/partition");
    if (!partition)
        return deviceName;
    char resolved[4096];
    const ssize_t length = ::readlink(entry.c_str(), resolved, sizeof resolved - 1);
    if (length <= 0)
        return {};
    // readlink writes no terminating zero, so the length bounds the text. A link ending in
    // "block/sda/sda1" loses "/sda1", and what follows the last slash is then "sda".
    std::string link(resolved, std::size_t(length));
    link.erase(link.rfind('/'));
    const std::string disk = link.substr(link.rfind('/') + 1);
    return isPlainDeviceName(disk) ? disk : std::string();
}

std::optional<VolumeSpace> volumeSpace(const char* path)
{
    struct statvfs facts { };
    if (!path || ::statvfs(path, &facts) != 0)
        return std::nullopt;
    // Both counts are in units of f_frsize, widened to 64 bits before multiplying: 1000 blocks of
    // 4096 make 4,096,000 bytes.
    return VolumeSpace { std::uint64_t(facts.f_bavail) * facts.f_frsize,
        std::uint64_t(facts.f_blocks) * facts.f_frsize };
}

std::optional<std::int64_t> fileSystemMagic(const char* path)
{
    struct statfs facts { };
    if (!path || ::statfs(path, &facts) != 0)
        return std::nullopt;
    return std::int64_t(facts.f_type);
}

} // namespace Platform
