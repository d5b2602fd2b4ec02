#pragma once

#include "files/paths/FNPath.h"

namespace Files::detail {

// A file that is written beside another one and then takes its place in one step, so that the
// other file is never missing or half written. The temporary file is a sibling named "~" and the
// file's name, made unique in its folder. Unless commit succeeded, the temporary file is deleted
// when this goes.
class ReplacementFile {
public:
    explicit ReplacementFile(const FNPath& file);
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    // Where to write the new content.
    [[nodiscard]] const FNPath& temporary() const { return m_temporary; }
    // Renames the temporary file over the file (its content must be synced and closed first).
    [[nodiscard]] bool commit();

private:
    FNPath m_file;
    FNPath m_temporary;
    bool m_committed = false;
};

} // namespace Files::detail
