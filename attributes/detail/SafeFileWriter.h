#pragma once

#include "core/base/IPtr.h"
#include "files/paths/FNPath.h"

class FStream;

namespace Attributes::detail {

// Replaces one file so that a crash or a failure at any moment leaves either the old file or the
// complete new one: the content goes into a temporary file beside the target (".NAME.tmp" in the
// same folder), which is flushed to the disk and then renamed over the target in one step, after
// which the folder itself is synced. A temporary file left by a crash is overwritten by the next
// save.
//
// Threads: one writer per target at a time.
class SafeFileWriter {
public:
    explicit SafeFileWriter(const FNPath& target);
    // An uncommitted temporary file is removed.
    ~SafeFileWriter();
    SafeFileWriter(const SafeFileWriter&) = delete;
    SafeFileWriter& operator=(const SafeFileWriter&) = delete;

    // The temporary file's stream, borrowed until commit; null when it cannot be created.
    [[nodiscard]] FStream* open();
    // With ok: flushes and syncs the content, closes it and renames it over the target; false,
    // the target untouched and no temporary file left, when any step fails. Without ok: the
    // temporary file is dropped and the answer is false.
    [[nodiscard]] bool commit(bool ok);

private:
    void closeStream();
    void removeTemporary();

    FNPath m_target;
    FNPath m_temporary;
    FStream* m_stream = nullptr; // from the native file system, given back through closeStream
    bool m_created = false;
};

} // namespace Attributes::detail
