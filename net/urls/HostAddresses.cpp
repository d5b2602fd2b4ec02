#include "net/urls/HostAddresses.h"

#include "net/streams/NStream.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>

#include <memory>

bool resolveHostAddress(const std::string& host, std::string& address)
{
    addrinfo hints {};
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) == 0 && found) {
        const std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> owner(found, &::freeaddrinfo);
        char text[NI_MAXHOST];
        if (::getnameinfo(found->ai_addr, found->ai_addrlen, text, sizeof text, nullptr, 0, NI_NUMERICHOST) == 0) {
            address = text;
            return true;
        }
    }
    if (host == "INADDR_ANY") {
        address = "0.0.0.0";
        return true;
    }
    in_addr literal {};
    if (::inet_pton(AF_INET, host.c_str(), &literal) == 1) {
        char text[INET_ADDRSTRLEN];
        address = ::inet_ntop(AF_INET, &literal, text, sizeof text);
        return true;
    }
    return false;
}

bool getLocalIPAddresses(std::vector<std::string>& addresses)
{
    ifaddrs* interfaces = nullptr;
    if (::getifaddrs(&interfaces) == 0) {
        const std::unique_ptr<ifaddrs, decltype(&::freeifaddrs)> owner(interfaces, &::freeifaddrs);
        for (const ifaddrs* entry = interfaces; entry; entry = entry->ifa_next) {
            if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET || !(entry->ifa_flags & IFF_UP)
                || (entry->ifa_flags & IFF_LOOPBACK))
                continue;
            const auto* ip = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
            char text[INET_ADDRSTRLEN];
            if (::inet_ntop(AF_INET, &ip->sin_addr, text, sizeof text))
                addresses.emplace_back(text);
        }
    }
    return !addresses.empty();
}

bool reverseLookup(const std::string& address, std::string& name)
{
    name = address;
    sockaddr_in socketAddress {};
    socketAddress.sin_family = AF_INET;
    if (!NStream::isReverseLookupAllowed() || ::inet_pton(AF_INET, address.c_str(), &socketAddress.sin_addr) != 1)
        return false;
    char host[NI_MAXHOST];
    if (::getnameinfo(reinterpret_cast<const sockaddr*>(&socketAddress), sizeof socketAddress, host, sizeof host,
            nullptr, 0, NI_NAMEREQD)
        != 0)
        return false;
    name = host;
    return true;
}
