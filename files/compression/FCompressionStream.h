#pragma once

#include "files/compression/FCompressionEngine.h"
#include "files/streams/FStream.h"
#include "files/streams/ISizeableStream.h"

#include <cstdint>

class ProgressHook;
#include <memory>

// A stream that compresses what is written to it into an inner stream, or decompresses what it
// reads from one, through a compression engine. Opened either for writing (openForWriting) or
// for reading (openForReading), never both; a stream that was not opened reads and writes
// nothing (0).
//
// Written data is complete only after finish, which the destructor runs when it was not called;
// flush makes a sync point a reader can decompress up to, not the end of the data.
//
// Failures: a compressor that refuses data or an inner stream that does not take the output
// make writes answer 0 and finish false; damaged, truncated or unreadable compressed data make
// reads answer -1 once the good bytes before the fault were read. Either way isOk answers false
// from then on.
//
// Holds one reference to the inner stream and to the engine. Not cloned (clone answers empty):
// the coder state has one owner, and nothing copies a compression stream. Not locked: one thread
// at a time.
class FCompressionStream : public FStream, public ISizeableStream {
    DECLARE_FOBJECT_CLASS(FCompressionStream, FStream, "FCompressionStream")
    DECLARE_FOBJECT_REFCOUNT(FObject)

    // The most bytes toMemoryStream and UncompressedCopy hold in memory: the size a member
    // announces is checked against it before anything is allocated.
    static constexpr std::int64_t kMaxMemoryCopyBytes = 256 * 1024 * 1024;

    // Over the inner stream (may be null: nothing then opens) with the engine, or the default
    // engine (findDefaultEngine) when it is null.
    FCompressionStream(IBStream* inner, FCompressionEngine* engine);
    // With an engine of that class from the component registry, made with this stream as
    // context; no engine when the registry has none of that ID or it is no FCompressionEngine.
    FCompressionStream(IBStream* inner, const FUID& engineClassId);
    // finish, when writing; then lets go of decompressor, engine and inner stream.
    ~FCompressionStream() override;

    // The first registered engine whose flags are exactly FCompressionEngine::kDefaultFlags;
    // empty when there is none.
    [[nodiscard]] static IPtr<FCompressionEngine> findDefaultEngine();

    // Starts compressed data on the inner stream at the level (0 fastest to 1 smallest, negative
    // the engine's default). False without engine or compressor, or when already opened.
    [[nodiscard]] bool openForWriting(float level);
    // Starts decompressing the inner stream from its position; uncompressedSize is what
    // getStreamSize answers (-1: unknown). False without engine or decompressor, when the inner
    // stream gives no data, or when already opened.
    [[nodiscard]] bool openForReading(std::int64_t uncompressedSize);
    // Completes the compressed data in the inner stream; later writes answer 0. True when all of
    // it reached the inner stream. False when the stream is not open for writing or was finished.
    [[nodiscard]] bool finish();

    [[nodiscard]] FCompressionEngine* getEngine() const { return m_engine; }
    [[nodiscard]] std::int64_t getUncompressedSize() const { return m_uncompressedSize; }

    // The compressed size per byte of the first 8 KiB of the source, as compressed at the level
    // with the engine (or the default engine): 0.5 for a source that gives no bytes, 1.0 when
    // it cannot be measured (no compressor, a write or the compression failed). Reads the
    // source from its position on.
    [[nodiscard]] static float estimateRatio(IBStream* source, FCompressionEngine* engine, float level);
    // Compresses everything from the source's position on into the destination (64 KiB at a
    // time). With a hook, the bytes read so far (divided by its scale) are its position after
    // each piece, and a cancel stops the copy. False when the compression cannot start, any piece
    // or the completion failed, or the copy was cancelled.
    [[nodiscard]] static bool compressCopy(
        IBStream* source, IBStream* destination, FCompressionEngine* engine, ProgressHook* hook, float level);
    // Decompresses the compressed source into the destination, bufferBytes at a time (65536 for
    // less than 1). With a hook, the bytes written so far (divided by its scale) are its position
    // after each piece, and a cancel stops the copy. False when the data cannot be decompressed
    // to its end, the destination does not take every byte, or the copy was cancelled.
    [[nodiscard]] static bool decompressCopy(IBStream* source, IBStream* destination, FCompressionEngine* engine,
        ProgressHook* hook, std::int32_t bufferBytes);
    // For a compression stream: a new memory stream holding its whole remaining uncompressed
    // content, at position 0; empty when the content is damaged or larger than
    // kMaxMemoryCopyBytes (as announced or as found). For any other object its IBStream, with a
    // reference added for the caller.
    [[nodiscard]] static IPtr<IBStream> toMemoryStream(FUnknown* object);

    // ISizeableStream and FStream's interfaces.
    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override;

    // Reading: starts decompressing again from the inner stream's position 0. The position
    // becomes 0.
    void rewind() override;
    // A sync point in the compressed data, when writing.
    void flush() override;
    [[nodiscard]] bool isOk() const override { return !m_failed; }

    using FStream::seek;
    using FStream::tell;
    std::int64_t readRaw(void* buffer, std::int32_t count) override;
    // count when the compressor took every byte, else 0.
    std::int64_t writeRaw(const void* buffer, std::int32_t count) override;
    // Reading forward by decompressing and dropping bytes (stopping at the end); a position
    // before the current one starts over and reads forward to it. Mode 2 and writing streams
    // keep the position. The position in the uncompressed bytes.
    std::int64_t seek(std::int64_t position, std::int32_t mode) override;
    std::int64_t tell() override { return m_position; }

    // --- ISizeableStream.
    // The uncompressed size given to openForReading; kOperationFailed when not reading.
    [[nodiscard]] ResultCode getStreamSize(std::int64_t* size) override;
    // kNotImplemented.
    [[nodiscard]] ResultCode setStreamSize(std::int64_t size) override;

private:
    // Reads and drops up to count bytes; stops at the end or on a failure.
    void skip(std::int64_t count);

    IPtr<IBStream> m_inner;
    IPtr<FCompressionEngine> m_engine;
    std::unique_ptr<ICompressor> m_compressor;
    std::unique_ptr<IDecompressor> m_decompressor;
    std::int64_t m_uncompressedSize = -1;
    std::int64_t m_position = 0;
    bool m_finished = false;
    bool m_failed = false;
};
