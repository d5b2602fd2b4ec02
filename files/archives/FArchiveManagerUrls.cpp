/*
 * Parses archive URLs in static functions that do not touch the mount table. Paths are first
 * reduced to one text by plainPath and urlTextOf; getSchemeOfText, getMountKey and keyOfVfsFolder
 * then cut the scheme and key out of it by searching for separators. getVolumeName joins the two,
 * and getInnerPath uses that volume to strip a URL down to the part inside the archive. The string
 * outputs are written only on success.
 */
#include "files/archives/FArchiveManager.h"

#include "files/paths/FPath.h"
#include "files/paths/IUrlPath.h"

#include <string>

namespace {

using Text = std::u16string;
constexpr std::size_t kNone = Text::npos;
// "://" begins at index 1 to 12: a scheme of 1 to 12 characters.
constexpr std::size_t kLongestScheme = 12;

Text textOf(const String& text)
{
    String copy(text);
    return Text(copy.text16(), std::size_t(copy.length()));
}

String stringOf(const Text& text)
{
    return String(text.c_str(), std::int32_t(text.size()));
}

// A URL path becomes a plain path whose name is the decoded URL text; others are used as given.
IPtr<FPath> plainPath(FPath* path)
{
    IUrlPath* url = path ? path->asUrl() : nullptr;
    if (!url)
        return IPtr<FPath>(path);
    const String text = url->getPlainText();
    if (text.isEmpty())
        return {};
    return makeObject<FPath>(String(text).text16(), u"", FPath::kFile);
}

// The folder text, or the name when the folder text is empty.
String urlTextOf(const FPath& path)
{
    return path.getFolder().isEmpty() ? path.getName() : path.getFolder();
}

String fullTextOf(const FPath& path)
{
    String text;
    path.getFullPath(text);
    return text;
}

bool keyOfVfsFolder(const Text& folder, String& key)
{
    const std::size_t first = folder.find(u"//");
    std::size_t next = first == kNone ? kNone : folder.find(u"//", first + 2);
    if (next != kNone && next == first + 2)
        next = folder.find(u"//", next + 2);
    const std::size_t last = folder.rfind(u"//");
    if (first == kNone || first == 0 || last == kNone || first >= last)
        return false;
    const std::size_t start = next == last ? first + 2 : 0;
    if (start >= last)
        return false;
    key = stringOf(folder.substr(start, last - start));
    return true;
}

} // namespace

bool FArchiveManager::getSchemeOfText(const String& text, String& scheme)
{
    const Text value = textOf(text);
    const std::size_t separator = value.find(u"://");
    if (separator == kNone || separator < 1 || separator > kLongestScheme)
        return false;
    scheme = stringOf(value.substr(0, separator));
    return true;
}

bool FArchiveManager::getScheme(FPath* path, String& scheme)
{
    IPtr<FPath> plain = plainPath(path);
    return plain && getSchemeOfText(urlTextOf(*plain), scheme);
}

bool FArchiveManager::getVfsArchivePath(const String& text, String& archivePath)
{
    const Text value = textOf(text);
    if (value.find(u"//") != 4 || value.compare(0, 4, u"vfs:") != 0)
        return false;
    std::size_t next = value.find(u"//", 6);
    if (next == kNone) {
        if (value.size() <= 6)
            return false;
        archivePath = stringOf(value.substr(6));
        return true;
    }
    if (next == 6)
        next = value.find(u"//", 8);
    const std::size_t last = value.rfind(u"//");
    if (last <= 4)
        return false;
    const std::size_t start = next == last ? 6 : 0;
    if (start >= last)
        return false;
    archivePath = stringOf(value.substr(start, last - start));
    return true;
}

bool FArchiveManager::getMountKey(const String& text, String& key)
{
    const Text value = textOf(text);
    if (value.compare(0, 4, u"vfs:") == 0)
        return getVfsArchivePath(text, key);
    std::size_t separator = kNone;
    for (std::size_t at = 0; at <= kLongestScheme && at < value.size(); ++at) {
        if (value.compare(at, 3, u"://") == 0) {
            separator = at;
            break;
        }
        if (value[at] == u'/')
            return false;
    }
    if (separator == kNone || separator < 1)
        return false;
    const std::size_t start = separator + 3;
    const std::size_t end = value.find(u'/', start);
    const Text found = value.substr(start, end == kNone ? kNone : end - start);
    if (found.empty())
        return false;
    key = stringOf(found);
    key.toUpper();
    return true;
}

bool FArchiveManager::getArchiveKey(FPath* path, String& key)
{
    IPtr<FPath> plain = plainPath(path);
    String scheme;
    if (!plain || !getSchemeOfText(urlTextOf(*plain), scheme))
        return false;
    // A "vfs" key is taken from the folder text alone; a path that has the URL only in its name
    // gives false.
    if (scheme.compare(ConstString(kVfsScheme)) == 0)
        return !plain->getFolder().isEmpty() && keyOfVfsFolder(textOf(plain->getFolder()), key);
    return getMountKey(urlTextOf(*plain), key);
}

bool FArchiveManager::getVolumeName(FPath* path, String& name)
{
    String scheme;
    String key;
    if (!getScheme(path, scheme) || !getArchiveKey(path, key))
        return false;
    name = scheme;
    name.append(u"://");
    if (scheme.compare(ConstString(u"file")) != 0)
        name.append(key);
    return true;
}

IPtr<FPath> FArchiveManager::getInnerPath(FPath* path)
{
    IPtr<FPath> plain = plainPath(path);
    String scheme;
    String volume;
    if (!plain || !getScheme(plain.get(), scheme) || !getVolumeName(plain.get(), volume))
        return {};
    const String full = fullTextOf(*plain);
    if (scheme.compare(ConstString(kVfsScheme)) == 0)
        return makeObject<FPath>(String(full).text16(), plain->getKind());
    if (!full.startsWith(volume, CaseMode::Insensitive))
        return {};
    String inner;
    static_cast<void>(full.extract(inner, volume.length())); // the volume is a prefix of the text, so there is a rest
    if (inner.isEmpty())
        inner.assign(u"/");
    return makeObject<FPath>(inner.text16(), plain->getKind());
}

bool FArchiveManager::isArchiveUrlText(const String& text)
{
    // The prefixes end at the colon, so "zpk:abc" passes as well; whether a key follows is left to
    // getMountKey.
    for (const char16_t* scheme : kArchiveSchemes) {
        if (text.startsWith(ConstString(scheme)))
            return true;
    }
    return false;
}

bool FArchiveManager::isArchiveUrl(FPath* path)
{
    // Looks at the folder text only, unlike getScheme, which falls back to the name when the
    // folder is empty.
    return path && !path->getFolder().isEmpty() && isArchiveUrlText(path->getFolder());
}

bool FArchiveManager::isArchiveRoot(const String& text)
{
    String scheme;
    String key;
    if (!getSchemeOfText(text, scheme) || !getMountKey(text, key))
        return false;
    const Text value = textOf(text);
    const std::size_t keyEnd = value.find(u'/', std::size_t(scheme.length()) + 3);
    return keyEnd == kNone || keyEnd + 1 == value.size();
}

bool FArchiveManager::isBrowsableUrl(FPath* path)
{
    if (!path)
        return true;
    if (!fullTextOf(*path).startsWith(ConstString(u"vfs:")))
        return true;
    String extension;
    // Without an extension there is nothing to refuse, so the path counts as browsable.
    if (!path->getExtension(extension))
        return true;
    return extension.compare(ConstString(u"aaf")) != 0 && extension.compare(ConstString(u"mxf")) != 0;
}
