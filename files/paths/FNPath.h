#pragma once

#include "files/paths/FPath.h"

#include <cstdint>
#include <optional>
#include <string>

// The path of the machine's own file system. Names compare without regard to case; texts go to
// the system as UTF-8 POSIX paths, and what the path asks of the disk it asks the platform's file
// services directly. Adds persistence (binary and attribute forms), construction inside well-known
// folders, relative paths and unique names.
//
// Threads: a value object, used by one thread at a time. Nothing here touches the disk except
// type determination by content, the existence tests of unique naming and well-known folders made
// on request.
class FNPath : public FPath {
    DECLARE_CMOBJECT_CLASS(FNPath, FPath, "FNPath")

    // Folders a path can be made in.
    enum class WellKnownFolder : std::int32_t { Preferences = 1, TemporaryItems = 2, BundleContents = 3, Unnamed = 4 };

    // The longest POSIX text, in UTF-16 units and UTF-8 bytes, terminator included.
    static constexpr std::int32_t kMaxPosixLength = 1024;

    explicit FNPath(std::int16_t kind = kFile);
    // The text read as a POSIX path.
    FNPath(const char16_t* posixText, std::int16_t kind);
    // The folder text is the parent's folder text, its name and "/".
    FNPath(const char16_t* name, const FPath& parent, std::int16_t kind);
    // Name and kind as given, folder from setWellKnownFolder (see there).
    FNPath(const char16_t* name, WellKnownFolder folder, std::int16_t kind, const char16_t* subfolder, bool create);
    // The relative path that leads from the base folder to the target (makeRelative).
    FNPath(const FPath& base, const FPath& target);
    // A copy; the volume reference only from another native path.
    explicit FNPath(const FPath& other);
    FNPath(const FNPath& other);
    explicit FNPath(IPath2* other);
    void assign(const FNPath& other);

    // --- POSIX form.
    // Parses a UTF-8 POSIX text (null changes nothing): NFC, "\" becomes "/", a drive letter is
    // upper-cased, a leading "./" and one trailing "/" are dropped, then split at the last "/". A
    // root text makes folder text = text, empty name, kind folder.
    void setPosixPath(const char* utf8);
    // A UTF-8 text exactly as the system gives it (a link target, a resolved path): split at the
    // last "/" only, nothing normalised or converted, so the path names the same bytes again. False,
    // the path unchanged, for null or a text that is not UTF-8.
    bool setSystemPath(const char* utf8);
    // The full text as UTF-8 into the buffer (size bytes, terminator included). When the text has
    // kMaxPosixLength units or more, or its UTF-8 form does not fit, an empty text. Answers the
    // full text's length in units.
    std::int32_t getPosixPath(char* buffer, std::int32_t size) const;
    // The same as a string: empty when the text is too long for the system.
    [[nodiscard]] std::string getPosixText() const;
    [[nodiscard]] std::int32_t getVolumeReference() const { return m_volumeReference < 0 ? 0 : m_volumeReference; }

    // Cleans the name (cleanName, trimmed) and the folder text (cleanFolderText).
    virtual void makeValid(char16_t replacement);
    // A name the system takes: trimmed (optional), cut to 1024 characters, "/", "*" and "?" made
    // the replacement ("_" for 0). True when changed.
    static bool cleanName(String& name, char16_t replacement, bool trim);
    // "?" and "*" become the replacement; without one "*" becomes "x" and "?" "S". True when
    // changed.
    static bool cleanFolderText(String& folder, char16_t replacement);
    // The kind the disk gives the item: a link as itself (dangling too), a folder or a file;
    // nothing for anything else or an item that cannot be found.
    [[nodiscard]] std::optional<std::int16_t> findKindOnDisk() const;

    // --- Relative paths.
    // This path becomes the target seen from the base folder; false when the base is not a folder
    // or the target is not absolute.
    [[nodiscard]] bool makeRelative(const FPath& base, const FPath& target);
    [[nodiscard]] bool makeRelativeTo(const FPath& base);
    // A new path for this relative path seen from the base; null when this path is absolute.
    [[nodiscard]] IPtr<FNPath> resolveRelative(const FPath& base) const;
    [[nodiscard]] bool makeAbsolute(const FPath& base);
    // The number of "../" steps at the start of the folder text.
    [[nodiscard]] std::int32_t countParentSteps() const;

    // Folder text from a well-known folder (and subfolder); with create, missing folders are made.
    // True when the folder exists afterwards; the folder text is set even when not.
    [[nodiscard]] bool setWellKnownFolder(WellKnownFolder folder, const char16_t* subfolder, bool create);

    // --- Remembered paths: the full text under the key in the group "Default Paths" of the
    // application's preference pool (the class registry's IDefaultPool3).
    // False for a null or empty key, or without a pool.
    [[nodiscard]] bool storeDefaultPath(const char* key) const;
    // The path becomes the remembered text read as a POSIX path (kind and flags kept, file type
    // cleared); false, the path unchanged, when nothing is remembered under the key.
    [[nodiscard]] bool loadDefaultPath(const char* key);

    // --- FPath.
    void setFullPath(const char16_t* text, std::int16_t kind) override;
    [[nodiscard]] bool isAbsolute() const override;
    [[nodiscard]] bool isCaseSensitive() const override { return false; }
    [[nodiscard]] bool isRootText(const ConstString& text) const override;
    // The default algorithm for null. An empty name becomes "Untitled" (translated).
    [[nodiscard]] bool makeUnique(const IUniqueFilenameAlgorithm* algorithm) override;
    // Appends "." and the type's DOS extension unless the name already has the type's extension;
    // with replace, the present extension goes first.
    void addTypeExtension(bool replace) override;
    // From the registry by extension, then by content (when allowed); else the extension, or "???".
    void determineFileType(bool allowContent) override;

    // --- CmObject.
    [[nodiscard]] bool isEqual(const CmObject* other) const override;
    // Binary form: name, file type, format 2, kind, folder text. Reads formats 0, 1 and 2.
    [[nodiscard]] bool readFrom(IObjectArchive& archive) override;
    [[nodiscard]] bool writeTo(IObjectArchive& archive) const override;
    // "Name", "Path", "Type" (kind), "FileType" (nested), "PathType" 2.
    [[nodiscard]] bool storeAttributes(IAttributeSet& attributes) const override;
    [[nodiscard]] bool restoreAttributes(IAttributeSet& attributes) override;
    [[nodiscard]] IPtr<CmObject> clone() const override;

protected:
    // A negative kind is found on disk (a file when it cannot be).
    void setFullPathFromInterface(const char16_t* text, std::int32_t kind) override;

private:
    // After reading: a folder text gets its trailing "/" when there is a name.
    void completeFolderText();

    std::int32_t m_volumeReference = -1;
};
