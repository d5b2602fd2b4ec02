#pragma once

#include "files/filesystem/FFileSystem.h"

class FFileType;
class FNPath;

// Which file system serves an archive file of a given type: the process-wide list that virtual
// file systems consult, in registration order. Archive classes enter themselves from their init
// procedures.
//
// Threads: registration and lookup may run on any thread.
class FVfsHandler : public CmObject {
    DECLARE_CMOBJECT_CLASS(FVfsHandler, CmObject, "FVfsHandler")

    // A new file system over the archive file, or empty.
    using Factory = IPtr<FFileSystem> (*)(FNPath& archiveFile);

    // The type is borrowed and must live as long as the process.
    FVfsHandler(const FFileType& type, Factory factory);

    [[nodiscard]] const FFileType& getFileType() const { return *m_type; }
    [[nodiscard]] IPtr<FFileSystem> open(FNPath& archiveFile) const { return m_factory(archiveFile); }

    // Appends a handler to the list; false for a null factory.
    [[nodiscard]] static bool registerHandler(const FFileType& type, Factory factory);
    // The first registered handler whose type matches, or empty.
    [[nodiscard]] static IPtr<FVfsHandler> find(const FFileType& type);

    [[nodiscard]] IPtr<CmObject> clone() const override;

private:
    const FFileType* m_type;
    Factory m_factory;
};
