#pragma once

#include "files/filesystem/FFileIterator.h"
#include "files/paths/FNPath.h"

#include <cstdint>
#include <string>
#include <vector>

// Lists one folder of the machine's file system, once, when made or opened. Each entry is a native
// path with its kind (symbolic links, dangling ones included, are kind link), the hidden flag for
// names starting with ".", and its file type (unless type lookup is off). "." and ".." never
// appear; items that vanish after the listing, and items that are neither files, folders nor
// links, are passed over.
//
// With resolve aliases, a link whose target exists is answered as its target (the real path, with
// the link's file type); isThroughLink then tells walks not to descend into it.
//
// Threads: one thread at a time. The answered path is reused for the next entry: copy it to keep it.
class FNFileIterator : public FFileIterator {
    DECLARE_CMOBJECT_CLASS(FNFileIterator, FFileIterator, "FNFileIterator")

    FNFileIterator() = default;
    FNFileIterator(FPath* folder, bool resolveAliases, bool noTypeLookup);

    // Lists another folder; the previous folder and listing are let go. A folder that cannot be
    // listed (or has no POSIX text) gives no entries.
    void open(FPath* folder, bool resolveAliases, bool noTypeLookup);

    [[nodiscard]] FPath* current() override;
    [[nodiscard]] FPath* next() override;
    // Back to the first entry without listing the folder again.
    void rewind() override { m_index = 1; }
    [[nodiscard]] bool isThroughLink() const override { return m_throughLink; }
    // The names in the folder that are not UTF-8, as the folder holds them: they cannot be named
    // again, so they are never answered as entries; a caller that must not lose an item reports them.
    [[nodiscard]] const std::vector<std::string>& getUnnamedItems() const { return m_unnamed; }
    // The bytes as ASCII text that tells them apart: printable ASCII stays (a backslash doubled),
    // every other byte becomes "\xHH".
    [[nodiscard]] static std::string escapedName(const std::string& bytes);

    // Its own copy of the listing, both paths, the flags and the position.
    [[nodiscard]] IPtr<CmObject> clone() const override;

private:
    // Kind, flags and type of the entry named at the position; false when it is to be passed over.
    [[nodiscard]] bool examineEntry(const std::string& posix, const std::string& name);
    [[nodiscard]] bool resolveLink(const std::string& posix);

    FNPath m_entry;
    FNPath m_aliasTarget;
    bool m_resolveAliases = false;
    bool m_noTypeLookup = false;
    bool m_throughLink = false;
    std::int32_t m_index = 1;
    std::vector<std::string> m_names;
    std::vector<std::string> m_unnamed;
};
