/*
 * Keeps the tree links, ordering and equality of archive entries; names and kinds come from the
 * subclass through isFolder and getNameText.
 */
#include "files/archives/FFileArchiveNode.h"

const MetaClass FFileArchiveNode::kMetaClass("FFileArchiveNode", nullptr, nullptr, &CmILink::kMetaClass);

FFileArchiveNode::FFileArchiveNode()
{
    // Makes the list the owner of its nodes, so a folder's subtree goes with it.
    m_children.setOwnership(Ownership::Adopt);
}

// Goes through the default constructor, so the copy's empty list owns its children too.
FFileArchiveNode::FFileArchiveNode(const FFileArchiveNode& other)
    : FFileArchiveNode()
{
    m_state = other.m_state;
    m_sourceFile = other.m_sourceFile;
}

bool FFileArchiveNode::isEqual(const CmObject* other) const
{
    const auto* node = other && other->isTypeOf(kClassName) ? static_cast<const FFileArchiveNode*>(other) : nullptr;
    return node && node->isFolder() == isFolder()
        && node->getNameText().compare(getNameText(), CaseMode::Insensitive) == 0;
}

// Gives 0 for the nodes isEqual calls equal: files "A.txt" and "a.TXT" match, while folder "z"
// comes before file "a".
std::int32_t FFileArchiveNode::compare(const CmObject* other) const
{
    if (!other || !other->isTypeOf(kClassName))
        return CmObject::compare(other);
    const auto* node = static_cast<const FFileArchiveNode*>(other);
    if (node->isFolder() != isFolder())
        return isFolder() ? -1 : 1;
    return getNameText().compare(node->getNameText(), CaseMode::Insensitive);
}

FFileArchiveNode* FFileArchiveNode::firstChild() const
{
    return static_cast<FFileArchiveNode*>(m_children.getFirst());
}

FFileArchiveNode* FFileArchiveNode::nextSibling() const
{
    return static_cast<FFileArchiveNode*>(getNext());
}

// Matches by equality, so the argument need not itself be in the list.
bool FFileArchiveNode::removeChild(const FFileArchiveNode& node)
{
    return m_children.removeEqual(&node);
}
