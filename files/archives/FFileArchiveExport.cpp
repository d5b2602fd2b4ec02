/*
 * Moves content between the archive's tree and native folders. Importing copies no bytes: it walks
 * a native folder, finds or makes the matching nodes and points them at the local files. Exporting
 * walks the nodes, creates each native folder before its content and sends every file through
 * extractFile. One progress hook and one cancel flag serve a whole export, with a forwarding hook
 * turning each file's own progress into a position within the total.
 */
#include "files/archives/FFileArchive.h"

#include "files/archives/detail/MemberName.h"
#include "files/filesystem/FNFileSystem.h"
#include "platform/NativeFiles.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

// Passes the progress of one file's copy on to the export's hook, counted from where the export
// stood when the file began; range, text and nesting stay the export's.
class UFileArchiveLocalHook : public ProgressHook {
public:
    // The base is read once, at construction, so each file needs a new object made after the
    // previous file has finished.
    explicit UFileArchiveLocalHook(ProgressHook& outer)
        : m_outer(outer)
        , m_base(outer.getPosition())
    { }

    [[nodiscard]] bool isCanceled() const override { return m_outer.isCanceled(); }
    void begin() override { }
    void end() override { }
    void setText(const char16_t* /*text*/) override { }
    void setCancelFlag(CancelFlag* /*flag*/) override { }
    [[nodiscard]] CancelFlag* getCancelFlag() const override { return m_outer.getCancelFlag(); }
    void setMinimum(double /*minimum*/) override { }
    void setMaximum(double /*maximum*/) override { }
    // If the export stood at 300 when the file began, a file position of 50 becomes 350 outside,
    // and getPosition turns it back into 50.
    void setPosition(double position) override { m_outer.setPosition(m_base + position); }
    [[nodiscard]] double getPosition() const override { return m_outer.getPosition() - m_base; }
    void advance(double count) override { m_outer.advance(count); }
    [[nodiscard]] std::int32_t getScale() const override { return m_outer.getScale(); }

private:
    ProgressHook& m_outer;
    double m_base;
};

// The smallest power of ten that brings the total under 2^31.
std::int32_t scaleFor(std::int64_t total)
{
    // A total of 5,000,000,000 exceeds 2,147,483,647, so the scale becomes 10 and the quotient
    // 500,000,000. The loop stops at 1,000,000,000 because another factor of ten would overflow
    // the 32-bit scale.
    std::int32_t scale = 1;
    while (total / scale > std::numeric_limits<std::int32_t>::max() && scale < 1000000000)
        scale *= 10;
    return scale;
}

} // namespace

bool FFileArchive::importFolder(bool addMissing)
{
    if (!m_containerPath)
        return false;
    // For a container "/data/pack.bin" the folder looked for is "/data/pack".
    String stem;
    static_cast<void>(m_containerPath->getNameWithoutExtension(stem, false));
    FNPath folder(FPath::kFolder);
    folder.setFolder(String(m_containerPath->getFolder()).text16());
    folder.setName(stem.text16());
    if (stem.isEmpty() || !nativeFileSystem().folderExists(&folder))
        return false;
    importEntries(folder, String(u"/"), addMissing, 0);
    return true;
}

// The member folder text has to end in "/", since names are appended to it directly. Entries that
// cannot be used are skipped without a report, so importFolder answers true even when nothing was
// imported.
void FFileArchive::importEntries(FNPath& folder, const String& memberFolder, bool addMissing, std::int32_t depth)
{
    std::vector<std::string> names;
    if (depth >= kMaxDepth || !Platform::listFolder(folder.getPosixText().c_str(), names))
        return;
    for (const std::string& utf8 : names) {
        String name;
        // Names that could not name a member stay outside the archive.
        if (!name.fromUtf8(utf8.c_str()) || !Files::detail::isValidMemberName(name))
            continue;
        FNPath child(name.text16(), folder, FPath::kFile);
        // The file kind given above is only provisional; updatePathKind has to settle it before
        // isFolder() can choose between descending and importing.
        child.setKind(-1);
        // Links are not followed: a source file lies inside the import folder.
        if (!nativeFileSystem().updatePathKind(child) || child.isLink())
            continue;
        String memberPath(memberFolder);
        memberPath.append(name);
        if (child.isFolder()) {
            memberPath.append(u"/");
            importEntries(child, memberPath, addMissing, depth + 1);
            continue;
        }
        FPath entry(memberPath.text16(), FPath::kFile);
        FFileArchiveNode* node = findNode(entry);
        if (!node && addMissing)
            node = makeNode(entry);
        if (!node || node->isFolder())
            continue;
        node->addState(FFileArchiveNode::kContentOutside);
        // The node gets a path object of its own, because child ends with this pass of the loop.
        node->setSourceFile(makeObject<FNPath>(child));
    }
}

bool FFileArchive::setSourceFile(FPath* entryPath, FNPath* file)
{
    if (!entryPath || !entryPath->isFile() || !file)
        return false;
    // The lookup comes first because makeNode would append a second node of the same name. The
    // local file is not checked here.
    FFileArchiveNode* node = findNode(*entryPath);
    if (!node && !(node = makeNode(*entryPath)))
        return false;
    node->addState(FFileArchiveNode::kContentOutside);
    node->setSourceFile(file);
    return true;
}

bool FFileArchive::extractFile(FPath* entryPath, FPath* targetFolder, ProgressHook* hook)
{
    auto* target = castObject<FNPath>(targetFolder);
    // A target that is not a native path gives null here. The entry path is checked before its
    // name is used to form a native file name.
    if (!target || !entryPath || !entryPath->isFile() || !Files::detail::namesOnlyMembers(*entryPath))
        return false;
    FNPath file(String(entryPath->getName()).text16(), *target, FPath::kFile);
    return copyFileBetween(*this, *entryPath, nativeFileSystem(), file, hook, true, nullptr) != nullptr;
}

bool FFileArchive::exportFolder(FPath* folderPath, FPath* targetFolder, ProgressHook* hook)
{
    auto* target = castObject<FNPath>(targetFolder);
    const FFileArchiveNode* node = folderPath && folderPath->isFolder() ? findLiveNode(folderPath) : nullptr;
    if (!target || !node || !Files::detail::namesOnlyMembers(*folderPath))
        return false;
    FNPath destination(*target);
    // Exporting "/maps" to "/out" fills "/out/maps"; the root has an empty name and fills "/out"
    // itself.
    if (!folderPath->getName().isEmpty()) {
        destination.assign(FNPath(String(folderPath->getName()).text16(), *target, FPath::kFolder));
        if (!nativeFileSystem().createFolder(&destination))
            return false;
    }
    ProgressHook::CancelFlag localCancel { 0 };
    ProgressHook::CancelFlag* cancel = &localCancel;
    if (hook) {
        std::int64_t total = 0;
        [[maybe_unused]] const std::int32_t files = countNodes(*node, false, true, &total);
        hook->setScale(scaleFor(total));
        // The caller's flag stays when there is one.
        if (hook->getCancelFlag())
            cancel = hook->getCancelFlag();
        else
            hook->setCancelFlag(cancel);
        hook->setText(u"");
        hook->setMinimum(0);
        // The scale must be set before this line, which reads it back so that maximum and
        // positions use the same unit.
        hook->setMaximum(double(total / hook->getScale()));
        hook->setPosition(0);
        hook->begin();
    }
    const bool exported = exportNode(*node, destination, hook, cancel);
    if (hook) {
        hook->end();
        // The local flag lives on this call's stack, so the hook must let go of it before the
        // function returns.
        if (cancel == &localCancel)
            hook->setCancelFlag(nullptr);
    }
    return exported;
}

bool FFileArchive::exportNode(
    const FFileArchiveNode& node, FNPath& destination, ProgressHook* hook, ProgressHook::CancelFlag* cancel)
{
    for (const FFileArchiveNode* child = node.firstChild(); child; child = child->nextSibling()) {
        // The flag is tested before each child, so a cancelled export ends as a success at every
        // level of the recursion. What was already written stays.
        if (*cancel)
            return true;
        if (child->hasState(FFileArchiveNode::kDeleted))
            continue;
        const String name(child->getNameText());
        if (child->isFolder()) {
            FNPath folder(String(name).text16(), destination, FPath::kFolder);
            if (!nativeFileSystem().createFolder(&folder) || !exportNode(*child, folder, hook, cancel))
                return false;
            continue;
        }
        FPath entry;
        nodePath(*child, entry);
        if (hook)
            hook->setText(String(name).text16());
        std::optional<UFileArchiveLocalHook> forward;
        if (hook)
            forward.emplace(*hook);
        // A copy that fails after cancelling counts as cancelled and gives true; any other failure
        // ends the whole export with false.
        if (!extractFile(&entry, &destination, forward ? &*forward : nullptr))
            return *cancel != 0;
    }
    return true;
}

bool FFileArchive::exportAll(FPath* targetFolder, ProgressHook* hook)
{
    // The empty name makes exportFolder write straight into the target folder.
    FPath root(u"", u"/", FPath::kFolder);
    return exportFolder(&root, targetFolder, hook);
}
