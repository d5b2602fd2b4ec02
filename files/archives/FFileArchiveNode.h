#pragma once

#include "core/base/IPtr.h"
#include "core/text/String.h"
#include "files/paths/FNPath.h"
#include "objects/CmILink.h"
#include "objects/CmILinkedList.h"

#include <cstdint>

// One entry of a file archive's directory tree: a folder or a file inside the container. A node is
// a link of its parent's child list, which owns it; the parent pointer is borrowed. The concrete
// archive class supplies the node class that carries the name, the position and the sizes of
// the stored bytes (FResourceEntry); this base keeps the tree and the state bits.
//
// Equality: another node of the same folder-or-file kind whose name is equal without regard to
// case. Order: folders before files, then names without regard to case.
//
// Threads: a tree is built by one thread; once the archive is open it is only read, and may be
// read by several threads at once.
class FFileArchiveNode : public CmILink {
    DECLARE_CMOBJECT_CLASS(FFileArchiveNode, CmILink, "FFileArchiveNode")

    // State bits.
    static constexpr std::uint8_t kDeleted = 0x01;
    // The content lies outside the container (in the extraction cache or a source file).
    static constexpr std::uint8_t kContentOutside = 0x02;

    FFileArchiveNode();

    [[nodiscard]] virtual bool isFolder() const = 0;
    // Copies the name into the text.
    virtual void getName(String& name) const = 0;
    virtual void getTitle(String& title) const = 0;
    // The name itself, borrowed.
    [[nodiscard]] virtual const String& getNameText() const = 0;
    // FFileArchive::hashName of the name, as stored by setName.
    [[nodiscard]] virtual std::int64_t getNameHash() const = 0;
    // Sets the name and its hash.
    virtual void setName(const char16_t* name) = 0;
    // Position of the stored bytes in the container.
    [[nodiscard]] virtual std::int64_t getOffset() const = 0;
    [[nodiscard]] virtual std::int64_t getStoredSize() const = 0;
    [[nodiscard]] virtual std::int64_t getUncompressedSize() const = 0;

    [[nodiscard]] bool isEqual(const CmObject* other) const override;
    [[nodiscard]] std::int32_t compare(const CmObject* other) const override;

    // Null for the root; borrowed.
    [[nodiscard]] FFileArchiveNode* getParent() const { return m_parent; }
    void setParent(FFileArchiveNode* parent) { m_parent = parent; }
    // The children in directory order; the list owns them.
    [[nodiscard]] CmILinkedList& getChildren() { return m_children; }
    [[nodiscard]] const CmILinkedList& getChildren() const { return m_children; }
    // The first child, borrowed; walk on with nextSibling.
    [[nodiscard]] FFileArchiveNode* firstChild() const;
    [[nodiscard]] FFileArchiveNode* nextSibling() const;
    // Removes the first child equal to the node (isEqual); false when there is none.
    bool removeChild(const FFileArchiveNode& node);

    [[nodiscard]] std::uint8_t getState() const { return m_state; }
    [[nodiscard]] bool hasState(std::uint8_t bits) const { return (m_state & bits) != 0; }
    void addState(std::uint8_t bits) { m_state = static_cast<std::uint8_t>(m_state | bits); }

    // A local file that replaces the entry's content; null when there is none. Shared.
    [[nodiscard]] FNPath* getSourceFile() const { return m_sourceFile; }
    void setSourceFile(FNPath* file) { m_sourceFile = file; }

protected:
    // For the copies of subclasses: the state and source file; no parent, no children.
    FFileArchiveNode(const FFileArchiveNode& other);

private:
    FFileArchiveNode* m_parent = nullptr;
    CmILinkedList m_children;
    std::uint8_t m_state = 0;
    IPtr<FNPath> m_sourceFile;
};
