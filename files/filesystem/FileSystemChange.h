#pragma once

#include "files/paths/FNPath.h"

#include "objects/CmObject.h"

#include <cstdint>

// Tells listeners that a path was created, written, deleted, modified or renamed. It travels in
// the message "PathChanged" as its attribute "change", shared by the message, and reaches
// listeners on the main thread.
class FileSystemChange : public CmObject {
    DECLARE_CMOBJECT_CLASS(FileSystemChange, CmObject, "FileSystemChange")

    // Unspecified: something at the subject, or inside the folder it names, changed in a way that
    // could not be told item by item (an item whose name is not UTF-8, changes the system lost);
    // a listener looks at the subject again.
    enum class Kind : std::int32_t { Unspecified = 0, Created = 1, Deleted = 2, Modified = 3, Renamed = 4 };

    static constexpr const char* kMessageID = "PathChanged";
    static constexpr const char* kAttribute = "change";

    FileSystemChange() = default;
    // Holds a reference to each path given (null allowed).
    FileSystemChange(Kind kind, FNPath* subject, FNPath* path, FNPath* otherPath);

    [[nodiscard]] Kind getKind() const { return m_kind; }
    // The path the change is about; for the native file system a copy of the changed path (of the
    // other path when there is none). Borrowed, may be null.
    [[nodiscard]] FNPath* getSubject() const { return m_subject.get(); }
    // The changed path (for a rename: its new location).
    [[nodiscard]] FNPath* getPath() const { return m_path.get(); }
    // The second path (for a rename: the previous location).
    [[nodiscard]] FNPath* getOtherPath() const { return m_otherPath.get(); }

    // Same kind and the same three paths.
    [[nodiscard]] IPtr<CmObject> clone() const override;

private:
    Kind m_kind = Kind::Unspecified;
    IPtr<FNPath> m_subject;
    IPtr<FNPath> m_path;
    IPtr<FNPath> m_otherPath;
};
