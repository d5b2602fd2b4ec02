#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Net::detail {

// The bytes a protocol handler reads from a connection before decoding them. One handler serves
// every connection, and connections are read on several threads at once: each thread has its own
// buffer, at least minBytes long, kept between reads up to kKeptBytes.
class ReadScratch {
public:
    static constexpr std::size_t kKeptBytes = 64 * 1024;

    explicit ReadScratch(std::size_t minBytes);
    ~ReadScratch();
    ReadScratch(const ReadScratch&) = delete;
    ReadScratch& operator=(const ReadScratch&) = delete;

    [[nodiscard]] std::uint8_t* data() { return m_bytes.data(); }
    [[nodiscard]] std::size_t size() const { return m_bytes.size(); }

private:
    std::vector<std::uint8_t>& m_bytes;
};

} // namespace Net::detail
