/*
 * Turns typed values into bytes and back on top of the subclass's raw operations. Multi-byte
 * values pass through writeValue or readValue, which reverse the bytes when the stream's order is
 * not the host's; arrays repeat this for each element, and booleans travel as 16-bit integers. The
 * byte order is looked up for each value, so a change takes effect from the next one, and a reader
 * must use the order the writer had. Single bytes, skipping and padding go straight to the raw
 * calls.
 */
#include "core/streaming/FStreamer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>

namespace {

// Whether the stream's order differs from the host's.
bool needsSwap(std::int16_t byteOrder)
{
    // Anything but kLittleEndian counts as big, so on a little-endian host order 0 needs no swap,
    // while 1 or 7 does.
    const bool streamIsBig = byteOrder != FStreamer::kLittleEndian;
    return streamIsBig != (std::endian::native == std::endian::big);
}

template <typename T> bool writeValue(FStreamer& streamer, T value)
{
    // A copy of the value's bytes in host order. After the swap, 0x01020304 goes to a big-endian
    // stream as 01 02 03 04 and to a little-endian one as 04 03 02 01, whatever the host.
    auto bytes = std::bit_cast<std::array<std::byte, sizeof(T)>>(value);
    if (needsSwap(streamer.getByteOrder()))
        std::reverse(bytes.begin(), bytes.end());
    return streamer.writeRaw(bytes.data(), sizeof(T)) == std::int64_t(sizeof(T));
}

template <typename T> bool readValue(FStreamer& streamer, T& value)
{
    std::array<std::byte, sizeof(T)> bytes {};
    // A partial answer counts as a failure and the rest is not asked for; the bytes already taken
    // are not put back.
    if (streamer.readRaw(bytes.data(), sizeof(T)) != std::int64_t(sizeof(T))) {
        value = T {};
        return false;
    }
    if (needsSwap(streamer.getByteOrder()))
        std::reverse(bytes.begin(), bytes.end());
    value = std::bit_cast<T>(bytes);
    return true;
}

// A count below 0 also writes nothing and succeeds. After a failure, the elements before it have
// already been written.
template <typename T> bool writeArray(FStreamer& streamer, const T* values, std::int32_t count)
{
    for (std::int32_t i = 0; i < count; ++i)
        if (!writeValue(streamer, values[i]))
            return false;
    return true;
}

// After a failure, the elements before the failed one hold their values and those after it are
// left as they were.
template <typename T> bool readArray(FStreamer& streamer, T* values, std::int32_t count)
{
    for (std::int32_t i = 0; i < count; ++i)
        if (!readValue(streamer, values[i]))
            return false;
    return true;
}

// Bytes moved per raw call when skipping.
constexpr std::int64_t kSkipChunk = 1024;

} // namespace

bool FStreamer::writeChar8(char value)
{
    return writeRaw(&value, 1) == 1;
}

bool FStreamer::readChar8(char& value)
{
    // Read into a local, so a failed read leaves the caller's value alone.
    char read = 0;
    if (readRaw(&read, 1) != 1)
        return false;
    value = read;
    return true;
}

bool FStreamer::writeUChar8(std::uint8_t value)
{
    return writeRaw(&value, 1) == 1;
}

bool FStreamer::readUChar8(std::uint8_t& value)
{
    std::uint8_t read = 0;
    if (readRaw(&read, 1) != 1)
        return false;
    value = read;
    return true;
}

// clang-format off
bool FStreamer::writeChar16(char16_t value) { return writeValue(*this, value); }
// This and the pairs below only choose the type, and with it the number of bytes moved: 2, 4 or 8.
bool FStreamer::readChar16(char16_t& value) { return readValue(*this, value); }
bool FStreamer::writeInt16(std::int16_t value) { return writeValue(*this, value); }
bool FStreamer::readInt16(std::int16_t& value) { return readValue(*this, value); }
bool FStreamer::writeUInt16(std::uint16_t value) { return writeValue(*this, value); }
bool FStreamer::readUInt16(std::uint16_t& value) { return readValue(*this, value); }
bool FStreamer::writeInt32(std::int32_t value) { return writeValue(*this, value); }
bool FStreamer::readInt32(std::int32_t& value) { return readValue(*this, value); }
bool FStreamer::writeUInt32(std::uint32_t value) { return writeValue(*this, value); }
bool FStreamer::readUInt32(std::uint32_t& value) { return readValue(*this, value); }
bool FStreamer::writeInt64(std::int64_t value) { return writeValue(*this, value); }
bool FStreamer::readInt64(std::int64_t& value) { return readValue(*this, value); }
bool FStreamer::writeUInt64(std::uint64_t value) { return writeValue(*this, value); }
bool FStreamer::readUInt64(std::uint64_t& value) { return readValue(*this, value); }
// The bit pattern is moved, not a converted number: 1.0f is 3F800000, stored little-endian as 00
// 00 80 3F.
bool FStreamer::writeFloat(float value) { return writeValue(*this, value); }
bool FStreamer::readFloat(float& value) { return readValue(*this, value); }
bool FStreamer::writeDouble(double value) { return writeValue(*this, value); }
bool FStreamer::readDouble(double& value) { return readValue(*this, value); }

// The count is not stored in the stream, so the reader must know it and supply an array with that
// much room.
bool FStreamer::writeInt16Array(const std::int16_t* values, std::int32_t count) { return writeArray(*this, values, count); }
bool FStreamer::readInt16Array(std::int16_t* values, std::int32_t count) { return readArray(*this, values, count); }
bool FStreamer::writeUInt16Array(const std::uint16_t* values, std::int32_t count) { return writeArray(*this, values, count); }
bool FStreamer::readUInt16Array(std::uint16_t* values, std::int32_t count) { return readArray(*this, values, count); }
bool FStreamer::writeInt32Array(const std::int32_t* values, std::int32_t count) { return writeArray(*this, values, count); }
bool FStreamer::readInt32Array(std::int32_t* values, std::int32_t count) { return readArray(*this, values, count); }
bool FStreamer::writeUInt32Array(const std::uint32_t* values, std::int32_t count) { return writeArray(*this, values, count); }
bool FStreamer::readUInt32Array(std::uint32_t* values, std::int32_t count) { return readArray(*this, values, count); }
bool FStreamer::writeInt64Array(const std::int64_t* values, std::int32_t count) { return writeArray(*this, values, count); }
bool FStreamer::readInt64Array(std::int64_t* values, std::int32_t count) { return readArray(*this, values, count); }
bool FStreamer::writeUInt64Array(const std::uint64_t* values, std::int32_t count) { return writeArray(*this, values, count); }
bool FStreamer::readUInt64Array(std::uint64_t* values, std::int32_t count) { return readArray(*this, values, count); }
bool FStreamer::writeFloatArray(const float* values, std::int32_t count) { return writeArray(*this, values, count); }
bool FStreamer::readFloatArray(float* values, std::int32_t count) { return readArray(*this, values, count); }
bool FStreamer::writeDoubleArray(const double* values, std::int32_t count) { return writeArray(*this, values, count); }
bool FStreamer::readDoubleArray(double* values, std::int32_t count) { return readArray(*this, values, count); }
// clang-format on

bool FStreamer::writeBool(bool value)
{
    return writeUInt16(value ? 1 : 0);
}

bool FStreamer::readBool(bool& value)
{
    std::uint16_t word = 0;
    const bool read = readUInt16(word);
    // A short read leaves word at 0, so value becomes false along with the failed result.
    value = word != 0;
    return read;
}

bool FStreamer::discard(std::int64_t count)
{
    // Chunks instead of single bytes; a stream that answers part of a chunk is asked again.
    std::array<std::byte, kSkipChunk> chunk;
    while (count > 0) {
        // Taking the smaller first makes the cast fit however large count is. With full answers,
        // 2500 bytes go as 1024, 1024 and 452.
        const std::int64_t read = readRaw(chunk.data(), static_cast<std::int32_t>(std::min(count, kSkipChunk)));
        // Without progress the loop would never end, so reaching the end of the stream early is a
        // failure.
        if (read <= 0)
            return false;
        count -= read;
    }
    return true;
}

bool FStreamer::pad(std::int64_t count)
{
    const std::array<std::byte, kSkipChunk> zeros {};
    while (count > 0) {
        const std::int64_t written = writeRaw(zeros.data(), static_cast<std::int32_t>(std::min(count, kSkipChunk)));
        if (written <= 0)
            return false;
        // Only what was written is taken off, so a partial write is continued with the rest.
        count -= written;
    }
    return true;
}
