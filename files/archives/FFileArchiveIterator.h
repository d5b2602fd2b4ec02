#pragma once

#include "core/base/IPtr.h"
#include "files/archives/FFileArchiveNode.h"
#include "files/filesystem/FFileIterator.h"
#include "files/paths/FPath.h"

// Walks the members of one folder of a file archive in directory order: current answers the
// member at the position, next answers it and moves on. The path it answers is
// its own, refilled for every member (FFileArchive::nodePath). Holds a reference to the folder
// node, so the walk stays valid while the archive closes.
class FFileArchiveIterator : public FFileIterator {
    DECLARE_CMOBJECT_CLASS(FFileArchiveIterator, FFileIterator, "FFileArchiveIterator")

    FFileArchiveIterator(FPath* folderPath, FFileArchiveNode& folder);

    [[nodiscard]] FPath* current() override;
    [[nodiscard]] FPath* next() override;
    void rewind() override;

    [[nodiscard]] IPtr<CmObject> clone() const override;

private:
    [[nodiscard]] FPath* fill();

    IPtr<FFileArchiveNode> m_folder;
    FFileArchiveNode* m_child = nullptr;
    FPath m_path;
};
