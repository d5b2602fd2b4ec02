#include "host/HeadlessUserInterface.h"

#include "host/HostOperations.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <expat.h>

namespace {

void XMLCALL noteNames(void* userData, const XML_Char*, const XML_Char** attributes)
{
    auto& names = *static_cast<std::set<std::string>*>(userData);
    for (int i = 0; attributes[i] && attributes[i + 1]; i += 2)
        if (std::strcmp(attributes[i], "name") == 0)
            names.insert(attributes[i + 1]);
}

bool isPlainFileName(const char* name)
{
    return name && *name && std::strchr(name, '/') == nullptr && std::strcmp(name, ".") != 0
        && std::strcmp(name, "..") != 0;
}

} // namespace

HeadlessUserInterface::HeadlessUserInterface(BundleFolderOf bundleFolderOf)
    : m_bundleFolderOf(std::move(bundleFolderOf))
{ }

HeadlessUserInterface::~HeadlessUserInterface() = default;

ResultCode HeadlessUserInterface::queryInterface(const TUID& iid, void** object)
{
    if (sameId(iid, FUnknown::iid.bytes()) || sameId(iid, IUserInterfaceProvider::iid.bytes())) {
        addRef();
        *object = static_cast<IUserInterfaceProvider*>(this);
        return kResultOk;
    }
    *object = nullptr;
    return kNoInterface;
}

std::uint32_t HeadlessUserInterface::release()
{
    if (!m_refs.release())
        return m_refs.count();
    delete this;
    return 0;
}

bool HeadlessUserInterface::readSkin(const std::string& path, std::set<std::string>& names, std::string& error)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        error = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    std::string content;
    char buffer[4096];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0 && content.size() <= HostOperations::kMaxSkinBytes)
        content.append(buffer, got);
    const bool readError = std::ferror(file) != 0;
    std::fclose(file);
    if (readError || content.size() > HostOperations::kMaxSkinBytes) {
        error = path + (readError ? ": read error" : ": larger than the skin limit");
        return false;
    }
    XML_Parser parser = XML_ParserCreate("UTF-8");
    if (!parser) {
        error = "no memory for the XML parser";
        return false;
    }
    std::set<std::string> found;
    XML_SetUserData(parser, &found);
    XML_SetStartElementHandler(parser, &noteNames);
    const bool parsed = XML_Parse(parser, content.data(), int(content.size()), XML_TRUE) == XML_STATUS_OK;
    if (!parsed)
        error = path + ": line " + std::to_string(XML_GetCurrentLineNumber(parser)) + ": "
            + XML_ErrorString(XML_GetErrorCode(parser));
    XML_ParserFree(parser);
    if (parsed)
        names = std::move(found);
    return parsed;
}

ResultCode HeadlessUserInterface::loadSkin(void* bundle, const char* name)
{
    m_loaded = false;
    m_names.clear();
    const std::string folder = bundle ? m_bundleFolderOf(bundle) : std::string();
    if (folder.empty()) {
        m_lastError = "the skin's bundle is not one the host loaded";
        return kResultFalse;
    }
    if (!isPlainFileName(name)) {
        m_lastError = "the skin's name is not a plain file name";
        return kResultFalse;
    }
    const std::string path = folder + "/Contents/Resources/" + name;
    if (!readSkin(path, m_names, m_lastError))
        return kResultFalse;
    m_lastError.clear();
    m_loaded = true;
    return kResultOk;
}

ResultCode HeadlessUserInterface::createView(const char* viewName, FUnknown*, void*)
{
    return m_loaded && viewName && m_names.count(viewName) ? kResultOk : kResultFalse;
}
