/*
 * Finds the TCP ports this process listens on and builds the URLs under which a port can be
 * reached. The kernel's socket tables also list other processes' sockets, so the inodes behind
 * this process's open descriptors are collected first and used as a filter. Building the URLs is
 * independent of that search and takes whatever port it is given.
 */
#include "host/ServerAddresses.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cstdio>
#include <dirent.h>
#include <fstream>
#include <ifaddrs.h>
#include <net/if.h>
#include <set>
#include <sstream>
#include <unistd.h>

namespace ServerAddresses {

namespace {

constexpr int kListenState = 0x0A;

// The inodes of the sockets among this process's open files.
std::set<unsigned long> ownSocketInodes()
{
    std::set<unsigned long> inodes;
    DIR* folder = ::opendir("/proc/self/fd");
    if (!folder)
        return inodes;
    while (const dirent* entry = ::readdir(folder)) {
        const std::string link = std::string("/proc/self/fd/") + entry->d_name;
        char target[128] = {};
        // readlink writes no terminating 0; the zeroed buffer and the size less one supply it. A
        // socket's link reads like "socket:[12345]", which gives inode 12345, while other files
        // fail the pattern.
        const ssize_t got = ::readlink(link.c_str(), target, sizeof target - 1);
        unsigned long inode = 0;
        if (got > 0 && std::sscanf(target, "socket:[%lu]", &inode) == 1)
            inodes.insert(inode);
    }
    ::closedir(folder);
    return inodes;
}

// Lines "sl local rem st ... inode": the local ports of listening sockets whose inode is ours.
void addListening(const char* table, const std::set<unsigned long>& inodes, std::set<std::uint16_t>& ports)
{
    std::ifstream file(table);
    std::string line;
    std::getline(file, line); // the heading
    while (std::getline(file, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout;
        unsigned long inode = 0;
        // The inode is the tenth column, so the ones before it must be read even where unused. A
        // shorter line is skipped.
        if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode))
            continue;
        const std::size_t colon = local.rfind(':');
        if (colon == std::string::npos || std::stoi(state, nullptr, 16) != kListenState || !inodes.count(inode))
            continue;
        // The port is the hexadecimal part after the last colon: ":1F90" gives 8080.
        ports.insert(static_cast<std::uint16_t>(std::stoul(local.substr(colon + 1), nullptr, 16)));
    }
}

} // namespace

std::vector<std::uint16_t> listeningPorts()
{
    const std::set<unsigned long> inodes = ownSocketInodes();
    // The set merges a port found in both the IPv4 and IPv6 tables and returns the ports in
    // ascending order.
    std::set<std::uint16_t> ports;
    addListening("/proc/self/net/tcp", inodes, ports);
    addListening("/proc/self/net/tcp6", inodes, ports);
    return { ports.begin(), ports.end() };
}

std::string addressText(std::uint16_t port)
{
    const std::string suffix = ":" + std::to_string(port) + "/";
    std::string text = "http://localhost" + suffix;
    ifaddrs* interfaces = nullptr;
    // If the interfaces cannot be listed, the localhost URL alone is still returned.
    if (::getifaddrs(&interfaces) != 0)
        return text;
    for (const ifaddrs* entry = interfaces; entry; entry = entry->ifa_next) {
        // An entry may have no address at all, so null is tested before the family. The family
        // test also makes the cast to sockaddr_in below valid. Loopback is left out because
        // localhost already stands for it.
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET || !(entry->ifa_flags & IFF_UP)
            || (entry->ifa_flags & IFF_LOOPBACK))
            continue;
        char address[INET_ADDRSTRLEN] = {};
        const auto* ipv4 = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
        if (::inet_ntop(AF_INET, &ipv4->sin_addr, address, sizeof address))
            text += std::string(" , http://") + address + suffix;
    }
    ::freeifaddrs(interfaces);
    return text;
}

} // namespace ServerAddresses
