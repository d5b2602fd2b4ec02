#pragma once

#include "files/archives/FResourceArchive.h"

#include "tests/files/ResourceArchiveTestSupport.h"
#include "tests/files/StreamTestSupport.h"

#include <map>
#include <string>

namespace TestSupport {

// Every node below the root by its path ("/a.txt", "/sub/", "/sub/b.txt": folders end in "/"), with the content read
// through the archive for files and "" for folders.
inline void collectMembers(
    FResourceArchive& archive, const FFileArchiveNode& folder, std::map<std::string, std::string>& members)
{
    for (const FFileArchiveNode* child = folder.firstChild(); child; child = child->nextSibling()) {
        String text = pathText(*child);
        static_cast<void>(text.convertTo8Bit(CodePage::UTF8));
        const std::string path = text.text8();
        if (child->isFolder()) {
            members[path + "/"] = "";
            collectMembers(archive, *child, members);
            continue;
        }
        String wide = pathText(*child);
        IPtr<FStream> stream = openMember(archive, wide.text16());
        members[path] = stream ? readAll(*stream) : "<unreadable>";
    }
}

inline std::map<std::string, std::string> membersOf(FResourceArchive& archive)
{
    std::map<std::string, std::string> members;
    if (archive.getRoot())
        collectMembers(archive, *archive.getRoot(), members);
    return members;
}

} // namespace TestSupport
