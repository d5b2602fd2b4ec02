/*
 * Finds free names in a path's folder and translates between absolute and relative paths.
 * makeUnique splits the name, lets an algorithm put candidates to the helper, which looks at the
 * disk, and joins the chosen stem with the extension again. makeRelative climbs from the target
 * with ascend until it meets a folder above the base, and resolveRelative goes the other way with
 * ascend and descend. The relative path methods work on the texts alone and do not ask the disk.
 */
#include "files/paths/FNPath.h"

#include "files/paths/UniqueFilenameAlgorithm.h"

#include "core/text/TranslatedString.h"
#include "platform/NativeFiles.h"

// Unique names and relative paths of native paths.

namespace {

const TranslatedString untitledText(u"Untitled");

// Answers a unique-name algorithm about the path's folder on the disk.
class UniqueFilenameHelper : public IUniqueFilenameClient {
public:
    // Keeps a reference, so the path must outlive the helper and still hold its folder text while
    // the algorithm asks.
    explicit UniqueFilenameHelper(const FNPath& path)
        : m_path(path)
    { }

    bool exists(const String& stem, const String& extension) override
    {
        // Working on a copy keeps the folder text and kind while the path itself stays unchanged
        // during the search.
        FNPath candidate(m_path);
        candidate.setName(nameOf(stem, extension).text16());
        const std::string posix = candidate.getPosixText();
        // A path that has no system form cannot be looked up and counts as absent; isNameValid is
        // the test that turns down names that are too long.
        if (posix.empty())
            return false;
        // The path's own kind picks the test: a file counts when it opens for reading, a folder
        // path is matched by a folder alone.
        if (!candidate.isFolder())
            return Platform::canOpenForReading(posix.c_str());
        const auto status = Platform::examineItem(posix.c_str(), Platform::Links::Follow);
        return status && status->kind == Platform::ItemStatus::Kind::Folder;
    }

    bool isNameValid(const String& stem, const String& extension) override
    {
        // The strict comparison keeps a unit for the terminator: with a folder text of 1000 units
        // a name of 23 is accepted and one of 24 is not.
        return m_path.getFolder().length() + nameOf(stem, extension).length() < FNPath::kMaxPosixLength;
    }

    // Used for the candidates and for the final name alike, so the name that is set is spelled as
    // it was tested. An empty extension adds no dot.
    static String nameOf(const String& stem, const String& extension)
    {
        String name(stem);
        if (!extension.isEmpty())
            name.append(u'.').append(extension);
        return name;
    }

private:
    const FNPath& m_path;
};

// D walks up from the base until it equals C: the steps taken, or -1 when it reaches the root
// first.
std::int32_t stepsUpTo(const FPath& base, const FNPath& ancestor)
{
    FNPath walker(base);
    for (std::int32_t steps = 0;; ++steps) {
        // Compared before climbing, so a base equal to the ancestor gives 0. From "/a/b/c" to "/a"
        // the walker passes "/a/b" and the answer is 2.
        if (walker.equals(ancestor))
            return steps;
        if (walker.isRoot() || !walker.ascend())
            return -1;
    }
}

void prependParentSteps(String& text, std::int32_t steps)
{
    for (std::int32_t step = 0; step < steps; ++step)
        text.insertAt(0, u"../");
}

} // namespace

bool FNPath::makeUnique(const IUniqueFilenameAlgorithm* algorithm)
{
    if (getName().isEmpty())
        setName(untitledText.get());
    String extension;
    if (!getExtension(extension))
        extension.assign(u"");
    String stem;
    static_cast<void>(getNameWithoutExtension(stem, false));
    if (stem.isEmpty())
        stem.assign(u"file");
    const UniqueFilenameAlgorithm fallback;
    UniqueFilenameHelper helper(*this);
    String out;
    const bool made = (algorithm ? *algorithm : fallback).makeUnique(helper, stem, extension, out);
    // The name is set whatever the algorithm answers, so a caller that needs the old name after
    // false must keep it.
    setName(UniqueFilenameHelper::nameOf(out, extension).text16());
    return made;
}

bool FNPath::makeRelative(const FPath& base, const FPath& target)
{
    if (!base.isFolder() || !target.isAbsolute())
        return false;
    auto takeTarget = [&](const char16_t* folder, const ConstString& name) {
        folderField().assign(folder);
        nameField() = String(name);
        setKind(target.getKind());
        fileTypeField().assign(target.peekFileType());
        return true;
    };
    // The second comparison applies the native rule that ignores case, whatever class the base
    // has. The name "." stands for the base itself, and resolveRelative reads it that way.
    if (base.equals(target) || FNPath(base).equals(target))
        return takeTarget(u"", ConstString(u"."));
    FNPath ancestor(target);
    static_cast<void>(ancestor.ascend());
    String relative;
    // When the target lies directly in the base, this is skipped and the name alone is the
    // relative path.
    if (!ancestor.equals(base)) {
        for (;;) {
            // With base "/a/b" and target "/a/c/d.txt", the ancestor "/a/c" first adds "c/" and
            // moves up to "/a"; that is one step above the base, which gives "../c/" and the name
            // "d.txt". An ancestor that is already the root has no name to add.
            if (!ancestor.isRoot()) {
                relative.insertAt(0, u"/").insertAt(0, ancestor.getName());
                if (!ancestor.ascend())
                    break;
            }
            const std::int32_t steps = stepsUpTo(base, ancestor);
            if (steps >= 0) {
                prependParentSteps(relative, steps);
                return takeTarget(String(relative).text16(), target.getName());
            }
            // Ends the search when even the root is not above the base, as with a relative base
            // folder; the result is then absolute although the answer is true.
            if (ancestor.isRoot())
                break;
        }
        // No common folder: the target as it is.
        FPath::assign(target);
        return true;
    }
    return takeTarget(u"", target.getName());
}

bool FNPath::makeRelativeTo(const FPath& base)
{
    if (!isAbsolute())
        return false;
    const FNPath target(*this);
    return makeRelative(base, target);
}

IPtr<FNPath> FNPath::resolveRelative(const FPath& base) const
{
    if (isAbsolute())
        return {};
    // Starting from a copy of the base brings its flags and, from a native base, its volume
    // reference; the file type comes from this path.
    auto resolved = makeObject<FNPath>(base);
    resolved->fileTypeField().assign(peekFileType());
    const String& folder = getFolder();
    std::int32_t position = 0;
    while (position + 1 < folder.length() && folder.isCharAt(position, u'.') && folder.isCharAt(position + 1, u'.')) {
        static_cast<void>(resolved->ascend()); // above the root stays at the root, as in a shell
        // Skips the two dots and their slash. With base "/a/b", "../c/d.txt" first climbs to "/a",
        // then descends through "c" to "/a/c/d.txt".
        position += 3;
    }
    if (getName().compare(ConstString(u".")) == 0)
        return resolved;
    if (getName().compare(ConstString(u"..")) == 0) {
        static_cast<void>(resolved->ascend()); // above the root stays at the root
        return resolved;
    }
    while (position < folder.length()) {
        const std::int32_t slash = folder.findNext(position, u'/');
        const std::int32_t end = slash < 0 ? folder.length() : slash;
        String component;
        if (end > position)
            static_cast<void>(folder.extract(component, position, end - position));
        // Doubled slashes give empty components, which are left out.
        if (!component.isEmpty())
            resolved->descend(component.text16(), kFolder);
        position = end + 1;
    }
    resolved->descend(String(getName()).text16(), getKind());
    return resolved;
}

bool FNPath::makeAbsolute(const FPath& base)
{
    // Resolved into a separate object, so this path stays unchanged when it is already absolute
    // and false is answered.
    IPtr<FNPath> resolved = resolveRelative(base);
    if (!resolved)
        return false;
    assign(*resolved);
    return true;
}

std::int32_t FNPath::countParentSteps() const
{
    std::int32_t steps = 0;
    // Looks at successive groups of three units, so "../../c/" matches at 0 and 3, fails at 6 and
    // gives 2.
    while (getFolder().compareAt(steps * 3, ConstString(u"../"), 3) == 0)
        ++steps;
    return steps;
}
