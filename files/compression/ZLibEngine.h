#pragma once

#include "core/base/FUID.h"
#include "files/compression/FCompressionEngine.h"
#include "objects/IComponentSource.h"

#include <cstdint>

namespace ZLib {

// Both sides of the zlib engine move data through buffers of this size.
inline constexpr std::int32_t kBufferBytes = 65536;

// The compression engine of the system: deflate and inflate of the zlib library in the zlib
// format (RFC 1950). Entered in the component registry as kComponentName in category
// FCompressionEngine::kCategory by the init procedure "ZLibCompressor" (priority 0), or by
// registerEngine. It answers the base class's name and flags. Holds no state.
class ZLibEngine : public FCompressionEngine {
public:
    // {443752F1-5680-439C-AC5C-B48A13A8D6DE}
    static constexpr FUID kClassId { 0x443752F1, 0x5680439C, 0xAC5CB48A, 0x13A8D6DE };
    static constexpr const char* kComponentName = "Zlib Compressor";
    static constexpr std::int32_t kCardinality = 2147483647;

    [[nodiscard]] std::unique_ptr<ICompressor> createCompressor() override;
    [[nodiscard]] std::unique_ptr<IDecompressor> createDecompressor() override;
    void getClassID(FUID& classId) const override;
    [[nodiscard]] IPtr<CmObject> clone() const override;

    // The registry's create function: a new engine with one reference for the caller; the
    // context is not used.
    [[nodiscard]] static FUnknown* create(FUnknown* context, FComponentDescription* description);
    // Enters the engine in the component registry (once; a repeated call changes nothing).
    // False when there is no registry (after unload).
    [[nodiscard]] static bool registerEngine();
};

} // namespace ZLib
