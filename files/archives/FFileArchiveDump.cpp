/*
 * Prints the node tree by recursion from the root, each child one tab deeper than its folder and
 * in sibling order. Deleted nodes are printed as well.
 */
#include "files/archives/FFileArchive.h"

#include "files/console/FConsole.h"

namespace {

void dumpNode(const FFileArchiveNode& node, FConsole& console, std::int32_t depth)
{
    String indent = String().assign(u'\t', depth);
    String name(node.getNameText());
    if (!node.isFolder()) {
        // The casts give %lld the exact type it expects, whatever type std::int64_t is on the
        // platform.
        console.print(u"%s\"%s\" size = %lld Bytes, offset = %lld\n", indent.text16(), name.text16(),
            static_cast<long long>(node.getStoredSize()), static_cast<long long>(node.getOffset()));
        return;
    }
    if (!node.getParent())
        name.assign(u"root");
    console.print(u"%s<%s>\n", indent.text16(), name.text16());
    for (const FFileArchiveNode* child = node.firstChild(); child; child = child->nextSibling())
        dumpNode(*child, console, depth + 1);
}

} // namespace

void FFileArchive::dump(FConsole& console) const
{
    if (m_root)
        dumpNode(*m_root, console, 0);
}
