#pragma once

#include "files/paths/FFileType.h"
#include "objects/IPath2.h"

#include "core/text/String.h"
#include "objects/CmObject.h"

#include <cstdint>

class IUniqueFilenameAlgorithm;
class IUrlPath;

// The system's path value: a folder text and a name, the kind of item they denote, a flag word
// and a file type. Platform-neutral: "/" is the only separator and "/" alone the root; it never
// touches a disk. The full text is the folder text followed by the name; folder texts set through
// setFolder or by splitting end in "/". A folder keeps its own name in the name field (folder
// /a/b/ with name c is the folder c inside b).
//
// The native path and the URL derive from it and replace what depends on the platform: root
// texts, absolute paths, case sensitivity, unique names and type determination.
//
// Components and the host use it through IPath2 (queryInterface, or asPath2()).
//
// Threads: a value object, used by one thread at a time.
class FPath : public CmObject {
    DECLARE_CMOBJECT_CLASS(FPath, CmObject, "FPath")

    // Kinds of item.
    static constexpr std::int16_t kFile = 0;
    static constexpr std::int16_t kFolder = 1;
    static constexpr std::int16_t kLink = 2;
    static constexpr std::int16_t kPackage = 3;
    // Flag bit: the item is hidden.
    static constexpr std::uint16_t kHiddenFlag = 0x0001;

    // Empty name and folder, kind file.
    FPath();
    // An empty path on which FPath's own setFullPath runs.
    FPath(const char16_t* fullText, std::int16_t kind);
    // Name and folder text taken as they are (no "/" added).
    FPath(const char16_t* name, const char16_t* folder, std::int16_t kind);
    // The folder text is the parent's folder text, plus its name and "/" when the parent is a
    // folder.
    FPath(const char16_t* name, const FPath& parent, std::int16_t kind);
    // Kind, full text and file type read through the interface; an empty path for null.
    explicit FPath(IPath2* other);
    FPath(const FPath& other);
    // Name, folder text, kind, flags and file type.
    void assign(const FPath& other);

    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override;
    // The IPath2 view, borrowed (no reference added).
    [[nodiscard]] IPath2* asPath2() { return &m_interface; }

    // --- Name, folder, full text.
    virtual void setName(const char16_t* name);
    [[nodiscard]] const String& getName() const { return m_name; }
    [[nodiscard]] const String& getFolder() const { return m_folder; }
    // A non-empty text that does not end in "/" gets one.
    virtual void setFolder(const char16_t* folder);
    void getFullPath(String& text) const;
    // Splits a full text: the kind is set; a root text makes kind folder with the name untouched;
    // otherwise one trailing "/" is dropped and the text is split after its last "/" (no "/": the
    // whole text stays in the folder field and the name is untouched).
    virtual void setFullPath(const char16_t* text, std::int16_t kind);

    // --- Extensions. The extension is the text after the last "." of the name, when that is not
    // its first character. With the type not set, a blank after the last "." means none; with the
    // type set, only the type's DOS or Unix extension (any case) counts.
    [[nodiscard]] bool getExtension(String& extension) const;
    // The name cut at the dot of its extension; useFileType false finds the extension as if the
    // type were not set. True.
    [[nodiscard]] bool getNameWithoutExtension(String& stem, bool useFileType) const;
    // Gives the path a name that does not exist yet in its folder with the algorithm (null: the
    // default one). Nothing here: false.
    [[nodiscard]] virtual bool makeUnique(const IUniqueFilenameAlgorithm* algorithm);
    virtual void setFileType(const FFileType& type);
    // Adds the type's extension to the name; nothing here.
    virtual void addTypeExtension(bool replace);
    // The type from the extension: its DOS and Unix extension become it, or "???" without one.
    virtual void determineFileType(bool allowContent);
    // A folder or package gets the name "Directory" when its type has none; any other path whose
    // type is not set determines it first (content allowed).
    FFileType& getFileType();
    [[nodiscard]] const FFileType& peekFileType() const { return m_fileType; }

    // --- Kind and flags.
    [[nodiscard]] std::int16_t getKind() const { return m_kind; }
    void setKind(std::int16_t kind) { m_kind = kind; }
    [[nodiscard]] std::uint16_t getFlags() const { return m_flags; }
    void setFlags(std::uint16_t flags) { m_flags = flags; }
    [[nodiscard]] bool isFile() const { return m_kind == kFile; }
    [[nodiscard]] bool isFolder() const { return m_kind == kFolder || m_kind == kPackage; }
    [[nodiscard]] bool isLink() const { return m_kind == kLink; }
    [[nodiscard]] bool isPackage() const { return m_kind == kPackage; }
    [[nodiscard]] bool isVisible() const { return (m_flags & kHiddenFlag) == 0; }

    // --- Moving. descend goes into the current item (the name moves into the folder text) and
    // names the given item; ascend goes to the containing folder (kind folder), false at the root
    // or when there is no folder left.
    virtual void descend(const char16_t* name, std::int16_t kind);
    [[nodiscard]] virtual bool ascend();

    // --- Path-text queries.
    [[nodiscard]] virtual bool isRoot() const;
    [[nodiscard]] virtual bool isAbsolute() const;
    // The other path's full text is a strict prefix of this one's that ends at a "/" boundary;
    // false when the two differ in case sensitivity.
    [[nodiscard]] bool isDescendantOf(const FPath& other) const;
    [[nodiscard]] virtual bool isCaseSensitive() const { return true; }
    // Exactly "/" here.
    [[nodiscard]] virtual bool isRootText(const ConstString& text) const;
    // The URL behind this path, when it is one; null here.
    [[nodiscard]] virtual IUrlPath* asUrl() { return nullptr; }

    // --- CmObject: full texts compared in path order (case as isCaseSensitive says); -1 for
    // null and other classes. Hash over the folder text, then the name.
    [[nodiscard]] bool isEqual(const CmObject* other) const override;
    [[nodiscard]] std::int32_t compare(const CmObject* other) const override;
    [[nodiscard]] std::uint32_t hash(std::uint32_t tableSize) const override;
    [[nodiscard]] bool equals(const FPath& other) const { return compare(&other) == 0; }
    // A portable path is not stored in object archives: false, nothing read or written.
    [[nodiscard]] bool readFrom(IObjectArchive& archive) override;
    [[nodiscard]] bool writeTo(IObjectArchive& archive) const override;
    [[nodiscard]] IPtr<CmObject> clone() const override;

protected:
    // IPath2::setFullPath: a kind outside 0 to 3 becomes 0.
    virtual void setFullPathFromInterface(const char16_t* text, std::int32_t kind);
    // Lets subclasses keep the fields in step.
    String& nameField() { return m_name; }
    String& folderField() { return m_folder; }
    FFileType& fileTypeField() { return m_fileType; }

private:
    // The IPath2 side: every call goes to the path it belongs to.
    class Interface : public IPath2 {
    public:
        explicit Interface(FPath& path)
            : m_path(path)
        { }
        ResultCode queryInterface(const TUID& iid, void** object) override;
        std::uint32_t addRef() override;
        std::uint32_t release() override;
        ResultCode getFullPath(char16_t* buffer) override;
        ResultCode setFullPath(const char16_t* text, std::int32_t kind) override;
        ResultCode setName(const char16_t* name) override;
        ResultCode getName(char16_t* buffer) override;
        ResultCode getFolder(char16_t* buffer) override;
        ResultCode getPathType(std::int32_t* kind) override;
        ResultCode descend(const char16_t* name, std::int32_t kind) override;
        ResultCode ascend() override;
        ResultCode getFileType(FileTypeRecord* record) override;
        ResultCode setFileType(const FileTypeRecord* record) override;
        ResultCode makeUnique() override;
        ResultCode clone(IPath2** copy) override;
        ResultCode addTypeExtension(bool replace) override;
        ResultCode getExtension(char16_t* buffer) override;
        ResultCode getNameWithoutExtension(char16_t* buffer) override;

    private:
        FPath& m_path;
    };

    [[nodiscard]] bool findExtension(std::int32_t& dotIndex, bool useFileType) const;

    String m_name;
    FFileType m_fileType;
    std::uint16_t m_flags = 0;
    std::int16_t m_kind = kFile;
    String m_folder;
    Interface m_interface { *this };
};
