// The whole-stream operations of FCompressionStream: ratio estimate, compressed and decompressed
// copies, the copy into memory.

#include "files/compression/FCompressionStream.h"

#include "files/compression/ZLibEngine.h"
#include "files/detail/ProgressCount.h"
#include "files/streams/FMemoryStream.h"
#include "files/streams/FStreamCounter.h"

#include <memory>
#include <vector>

namespace {

constexpr std::int32_t kRatioSampleBytes = 8192;
constexpr float kEmptyRatio = 0.5f;
constexpr float kNoGainRatio = 1.0f;

// The bytes one read gives: 0 at the end, -1 when the read failed. The streams of this library
// tell the two apart; any other IBStream's refusal counts as its end.
std::int32_t readSome(IBStream* source, void* buffer, std::int32_t count)
{
    // FStream is asked through readRaw and isOk because IBStream's read alone would not separate a
    // failure from the end.
    if (auto* stream = castObject<FStream>(source)) {
        const std::int64_t read = stream->readRaw(buffer, count);
        // A read of 0 is ambiguous: only a stream that is still ok has really ended.
        if (read < 0 || (read == 0 && !stream->isOk()))
            return -1;
        return static_cast<std::int32_t>(read);
    }
    std::int32_t read = 0;
    return source->read(buffer, count, &read) == kResultOk ? read : 0;
}

bool writeAll(IBStream* destination, const void* buffer, std::int32_t count)
{
    std::int32_t written = 0;
    // A short write counts as a failure; the rest is not tried again.
    return destination->write(buffer, count, &written) == kResultOk && written == count;
}

// Reads the rest of the stream into memory, at most limit bytes (more is a failure).
IPtr<FMemoryStream> readIntoMemory(FCompressionStream& stream, std::int64_t limit)
{
    auto memory = makeObject<FMemoryStream>();
    std::vector<std::uint8_t> piece(ZLib::kBufferBytes);
    for (;;) {
        const std::int64_t read = stream.readRaw(piece.data(), static_cast<std::int32_t>(piece.size()));
        // The limit is tested before the piece is stored, so the memory never grows past it.
        // Content of exactly limit bytes passes, since the read after it gives 0.
        if (read < 0 || memory->getSize() + read > limit)
            return nullptr;
        if (read == 0)
            break;
        if (memory->writeRaw(piece.data(), static_cast<std::int32_t>(read)) != read)
            return nullptr;
    }
    // Writing left the position at the end; the caller expects to read from the start.
    memory->rewind();
    return memory;
}

// Reads exactly the announced size in one piece into memory of that size.
IPtr<FMemoryStream> readAnnouncedIntoMemory(FCompressionStream& stream, std::int64_t size)
{
    auto memory = makeObject<FMemoryStream>();
    // The whole size is reserved first so that the decompressor can write straight into the memory
    // without a piece buffer.
    if (!memory->setSize(size))
        return nullptr;
    // The cast cannot overflow: toMemoryStream has already refused sizes above
    // kMaxMemoryCopyBytes, which is 268435456.
    const std::int64_t read = stream.readRaw(memory->getData(), static_cast<std::int32_t>(size));
    // Shrinks the memory to what really came: 1000 bytes announced but 600 read leave a stream of
    // 600, without a tail of unread bytes.
    if (read < 0 || !memory->setSize(read))
        return nullptr;
    memory->rewind();
    return memory;
}

} // namespace

// Compresses a sample into a counter instead of a real destination and divides the two byte
// counts. The source is left after the sample, so a caller that wants to compress it afterwards
// has to move it back.
float FCompressionStream::estimateRatio(IBStream* source, FCompressionEngine* engine, float level)
{
    if (source == nullptr)
        return kNoGainRatio;
    auto counter = makeObject<FStreamCounter>();
    auto compressed = makeObject<FCompressionStream>(counter, engine);
    if (!compressed->openForWriting(level))
        return kNoGainRatio;
    std::vector<std::uint8_t> sample(kRatioSampleBytes);
    std::int32_t total = 0;
    while (total < kRatioSampleBytes) {
        // Each piece overwrites the sample buffer, which is fine because it is compressed before
        // the next read. Asking only for the remainder keeps total from passing 8192 when the
        // source gives short reads.
        const std::int32_t read = readSome(source, sample.data(), kRatioSampleBytes - total);
        // A failed read ends the sample just as the end does; the ratio then rests on the bytes
        // that came before.
        if (read <= 0)
            break;
        total += read;
        if (compressed->writeRaw(sample.data(), read) != read)
            return kNoGainRatio;
    }
    // Must come before the count is read: a compressor may hold back output until its data is
    // completed.
    if (!compressed->finish())
        return kNoGainRatio;
    // Tested only after finish, so an engine that cannot compress answers 1.0 even for an empty
    // source. It also keeps the division below from having a zero divisor.
    if (total == 0)
        return kEmptyRatio;
    // 8192 bytes compressed to 2048 give 0.25. Data that does not compress can give slightly more
    // than 1, because the format adds bytes of its own.
    return static_cast<float>(counter->getCount()) / static_cast<float>(total);
}

bool FCompressionStream::compressCopy(
    IBStream* source, IBStream* destination, FCompressionEngine* engine, ProgressHook* hook, float level)
{
    if (source == nullptr)
        return false;
    // A null destination needs no test here: openForWriting refuses a stream without an inner one.
    auto compressed = makeObject<FCompressionStream>(destination, engine);
    if (!compressed->openForWriting(level))
        return false;
    std::vector<std::uint8_t> piece(ZLib::kBufferBytes);
    Files::detail::ProgressCount progress(hook);
    for (;;) {
        const std::int32_t read = readSome(source, piece.data(), static_cast<std::int32_t>(piece.size()));
        // A failed read is no end of the data: what was copied so far is not the source.
        if (read < 0)
            return false;
        if (read == 0)
            break;
        if (compressed->writeRaw(piece.data(), read) != read)
            return false;
        // Cancelled: releasing the stream still completes what went out.
        if (!progress.add(read))
            return false;
    }
    // Called here and not left to the destructor, which drops the result: the last output may be
    // written only now, and its failure has to reach the caller.
    return compressed->finish();
}

bool FCompressionStream::decompressCopy(
    IBStream* source, IBStream* destination, FCompressionEngine* engine, ProgressHook* hook, std::int32_t bufferBytes)
{
    if (destination == nullptr)
        return false;
    auto compressed = makeObject<FCompressionStream>(source, engine);
    // The size is passed as unknown; the loop below runs until the data ends and does not need it.
    if (!compressed->openForReading(-1))
        return false;
    std::vector<std::uint8_t> piece(std::size_t(bufferBytes < 1 ? ZLib::kBufferBytes : bufferBytes));
    Files::detail::ProgressCount progress(hook);
    for (;;) {
        const std::int64_t read = compressed->readRaw(piece.data(), static_cast<std::int32_t>(piece.size()));
        if (read < 0)
            return false;
        // Only a proper end of the data gives 0. Damaged or truncated data gives -1 and has failed
        // above, although the good bytes before the fault are already in the destination.
        if (read == 0)
            return true;
        // Progress is added only once the destination has taken the piece.
        if (!writeAll(destination, piece.data(), static_cast<std::int32_t>(read)) || !progress.add(read))
            return false;
    }
}

IPtr<IBStream> FCompressionStream::toMemoryStream(FUnknown* object)
{
    FCompressionStream* stream = castObject<FCompressionStream>(object);
    if (stream == nullptr)
        return queryAs<IBStream>(object);
    // The announced size comes from whoever opened the stream, so it is held against the limit
    // before it decides how much memory is reserved.
    const std::int64_t announced = stream->getUncompressedSize();
    if (announced > kMaxMemoryCopyBytes)
        return nullptr;
    // Sizes of 0 and -1 both take the piecewise path, which finds the real length by reading and
    // applies the same limit as it goes.
    IPtr<FMemoryStream> memory
        = announced > 0 ? readAnnouncedIntoMemory(*stream, announced) : readIntoMemory(*stream, kMaxMemoryCopyBytes);
    return memory ? IPtr<IBStream>(memory.get()) : nullptr;
}
