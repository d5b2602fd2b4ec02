#pragma once

#include "files/filesystem/FFileIterator.h"
#include "files/filesystem/FFileSystem.h"
#include "files/paths/FNPath.h"

#include "core/text/String.h"

// Walks a folder inside a mounted archive and gives archive URLs: the mount's prefix (scheme
// "://" key) followed by the path the archive's own iterator gives. Holds the archive's file
// system and its iterator, so the walk stays valid when the archive is unmounted meanwhile.
class FFileIteratorUrlWrapper : public FFileIterator {
    DECLARE_CMOBJECT_CLASS(FFileIteratorUrlWrapper, FFileIterator, "FFileIteratorUrlWrapper")

    // Null inner iterator: an empty walk.
    FFileIteratorUrlWrapper(FPath* innerFolder, const String& prefix, IPtr<FFileSystem> fileSystem);

    // The path made at the last step (reused at every step); null before the first and at the
    // end.
    [[nodiscard]] FPath* current() override;
    [[nodiscard]] FPath* next() override;
    void rewind() override;

    // Shares the archive's iterator; copies the current path and the prefix.
    [[nodiscard]] IPtr<CmObject> clone() const override;

private:
    String m_prefix;
    IPtr<FFileSystem> m_fileSystem;
    IPtr<FFileIterator> m_inner;
    IPtr<FNPath> m_current;
    bool m_atItem = false;
};
