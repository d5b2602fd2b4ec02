#pragma once

#include "files/compression/ICompressor.h"
#include "files/compression/IDecompressor.h"
#include "objects/CmObject.h"

#include <cstdint>
#include <memory>

class FUID;

// A pluggable compression method: a component that makes compressors and decompressors. Engines
// are entered in the component registry under kCategory; FCompressionStream finds them there by
// class ID or takes the first default one. This base class compresses nothing: its factory
// operations answer null.
//
// Threads: an engine holds no state; its compressors are used by one thread at a time.
class FCompressionEngine : public CmObject {
    DECLARE_FOBJECT_CLASS(FCompressionEngine, CmObject, "FCompressionEngine")

    // The component category of engines.
    static constexpr const char* kCategory = "Compression Engine";
    // getFlags of an engine that may be chosen as the default; only engines whose flags are
    // exactly this are.
    static constexpr std::int32_t kDefaultFlags = 0x01;
    // Flag: the engine always compresses, so nobody tests whether compression pays.
    static constexpr std::int32_t kAlwaysCompresses = 0x02;

    // A new compressor for the caller, or null.
    [[nodiscard]] virtual std::unique_ptr<ICompressor> createCompressor();
    // A new decompressor for the caller, or null.
    [[nodiscard]] virtual std::unique_ptr<IDecompressor> createDecompressor();
    // The engine's class ID goes to classId; left as it is here.
    virtual void getClassID(FUID& classId) const;
    // kDefaultFlags here.
    [[nodiscard]] virtual std::int32_t getFlags() const;

    // True when the engine is not null and its getClassID equals the ID.
    [[nodiscard]] static bool hasClassID(const FCompressionEngine* engine, const FUID& classId);

    [[nodiscard]] IPtr<CmObject> clone() const override;
};
