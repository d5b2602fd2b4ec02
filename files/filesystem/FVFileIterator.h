#pragma once

#include "files/filesystem/FFileIterator.h"
#include "files/filesystem/FVFileSystem.h"

// Walks a folder of a virtual file system: the inner file system's walk, its paths turned back
// into virtual ones. Holds the virtual file system, so the walk outlives the caller's reference.
class FVFileIterator : public FFileIterator {
    DECLARE_CMOBJECT_CLASS(FVFileIterator, FFileIterator, "FVFileIterator")

    FVFileIterator(FVFileSystem& fileSystem, IPtr<FPath> innerFolder, IPtr<FFileIterator> inner);

    // The virtual path of the current item; null before the first step and at the end.
    [[nodiscard]] FPath* current() override { return m_current.get(); }
    [[nodiscard]] FPath* next() override;
    void rewind() override;

    // Shares the file system and the inner walk.
    [[nodiscard]] IPtr<CmObject> clone() const override;

private:
    IPtr<FVFileSystem> m_fileSystem;
    IPtr<FFileIterator> m_inner;
    IPtr<FPath> m_current;
};
