/*
 * Turns key and value pairs into DNS-SD text record bytes and back, and joins or splits
 * registration type texts. Building checks the items and adds up their exact size first, so the
 * DNS-SD library then writes into a buffer that already fits. Parsing walks the bytes by item
 * index and drops repeated keys with the same comparison that building uses to refuse them. The
 * functions share no state.
 */
#include "net/discovery/detail/TextRecord.h"

#include <dns_sd.h>

#include <algorithm>
#include <array>
#include <cctype>

namespace Net::detail {

namespace {

constexpr std::size_t kMaxItemBytes = 255;
constexpr std::size_t kMaxRecordBytes = 65535;

// Keys of a text record compare without regard to ASCII case.
bool sameKey(const std::string& first, const std::string& second)
{
    return std::equal(first.begin(), first.end(), second.begin(), second.end(), [](char a, char b) {
        // The casts keep bytes from 128 up from arriving as negative values, for which
        // std::tolower is undefined.
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    });
}

// Looks only at the first count items, so buildTextRecord can test an item against its
// predecessors without matching the item itself.
bool hasKey(const std::vector<TextRecordItem>& items, std::size_t count, const std::string& key)
{
    return std::any_of(items.begin(), items.begin() + static_cast<std::ptrdiff_t>(count),
        [&key](const TextRecordItem& item) { return sameKey(item.first, key); });
}

} // namespace

std::optional<std::vector<std::uint8_t>> buildTextRecord(const std::vector<TextRecordItem>& items)
{
    std::size_t size = 0;
    for (std::size_t index = 0; index < items.size(); ++index) {
        const auto& [key, value] = items[index];
        if (key.empty() || key.find('=') != std::string::npos || key.size() + 1 + value.size() > kMaxItemBytes
            || hasKey(items, index, key))
            return std::nullopt;
        // The 2 stands for the length byte and the '=': "path" with "/x" takes 2 + 4 + 2 = 8
        // bytes.
        size += 2 + key.size() + value.size();
    }
    if (size == 0)
        return std::vector<std::uint8_t>();
    if (size > kMaxRecordBytes)
        return std::nullopt;
    std::vector<std::uint8_t> buffer(size);
    TXTRecordRef record;
    TXTRecordCreate(&record, static_cast<uint16_t>(size), buffer.data());
    bool written = true;
    // A key has at least one byte and '=' takes another, so a value has at most 253 bytes and fits
    // the uint8_t. data() is not null even for an empty value, which makes the library write
    // "key=" and not a bare key.
    for (const auto& [key, value] : items)
        written = written
            && TXTRecordSetValue(&record, key.c_str(), static_cast<uint8_t>(value.size()), value.data())
                == kDNSServiceErr_NoError;
    std::optional<std::vector<std::uint8_t>> bytes;
    if (written) {
        const auto* data = static_cast<const std::uint8_t*>(TXTRecordGetBytesPtr(&record));
        // Copied before the record is deallocated, since data points into the record's storage.
        bytes.emplace(data, data + TXTRecordGetLength(&record));
    }
    TXTRecordDeallocate(&record);
    return bytes;
}

std::vector<TextRecordItem> parseTextRecord(std::span<const std::uint8_t> bytes)
{
    std::vector<TextRecordItem> items;
    if (bytes.empty() || bytes.size() > kMaxRecordBytes)
        return items;
    const auto length = static_cast<uint16_t>(bytes.size());
    // The index cannot wrap: each item takes at least its length byte, so 65535 bytes hold at most
    // 65535 items and the call fails by index 65535.
    for (uint16_t index = 0;; ++index) {
        std::array<char, 256> key {};
        uint8_t valueLength = 0;
        const void* value = nullptr;
        if (TXTRecordGetItemAtIndex(length, bytes.data(), index, key.size(), key.data(), &valueLength, &value)
            != kDNSServiceErr_NoError)
            break;
        if (key[0] == '\0' || value == nullptr || hasKey(items, items.size(), key.data()))
            continue;
        // The value points into bytes and has no terminating zero, so its length must go along.
        items.emplace_back(key.data(), std::string(static_cast<const char*>(value), valueLength));
    }
    return items;
}

std::string makeRegistrationType(const std::string& type, const std::string& protocol)
{
    return "_" + type + "._" + protocol + ".";
}

std::pair<std::string, std::string> parseRegistrationType(const std::string& registrationType)
{
    // Without its first character "_http._tcp." is "http._tcp."; the type ends at the first dot
    // ("http") and the protocol lies between the next '_' and the dot after it ("tcp"). With no
    // second '_' the protocol stays empty.
    const std::string text = registrationType.empty() ? std::string() : registrationType.substr(1);
    std::string protocol;
    if (const auto underscore = text.find('_'); underscore != std::string::npos) {
        const auto dot = text.find('.', underscore + 1);
        protocol = text.substr(underscore + 1, dot == std::string::npos ? std::string::npos : dot - underscore - 1);
    }
    return { text.substr(0, text.find('.')), protocol };
}

} // namespace Net::detail
