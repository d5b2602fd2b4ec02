/*
 * Reads a plug-in's skin with expat and builds views that exist only as data. loadSkin turns a
 * bundle handle and a file name into a path, and readSkin feeds the file's bytes to the two
 * element handlers, which gather names and controls in a SkinReading. createView answers from what
 * the last loadSkin left, so it refuses unless that load succeeded. A view looks its controls up
 * by name in its controller and keeps references until it is destroyed.
 */
#include "host/HeadlessUserInterface.h"

#include "host/HostOperations.h"
#include "plugin/hostapi/IPlugController.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <expat.h>

namespace {

struct SkinReading {
    std::set<std::string> names;
    std::map<std::string, std::vector<SkinControl>> views;
    // The view being read and the depth of its element; empty outside a view.
    std::string view;
    int depth = 0;
    int viewDepth = 0;
};

const char* attributeOf(const XML_Char** attributes, const char* key)
{
    for (int i = 0; attributes[i] && attributes[i + 1]; i += 2)
        if (std::strcmp(attributes[i], key) == 0)
            return attributes[i + 1];
    return nullptr;
}

void XMLCALL startElement(void* userData, const XML_Char* element, const XML_Char** attributes)
{
    auto& reading = *static_cast<SkinReading*>(userData);
    // Counted before the return for nameless elements, because endElement counts down for those
    // too.
    ++reading.depth;
    const char* name = attributeOf(attributes, "name");
    if (!name)
        return;
    reading.names.insert(name);
    // Only an outermost named View opens a view; one nested inside it is recorded as a control of
    // the outer view.
    if (reading.view.empty() && std::strcmp(element, "View") == 0) {
        reading.view = name;
        reading.viewDepth = reading.depth;
        reading.views[name]; // a view without controls is a view all the same
        return;
    }
    if (!reading.view.empty()) {
        const char* secret = attributeOf(attributes, "secret");
        reading.views[reading.view].push_back(
            SkinControl { name, element, secret && std::strcmp(secret, "true") == 0 });
    }
}

void XMLCALL endElement(void* userData, const XML_Char*)
{
    auto& reading = *static_cast<SkinReading*>(userData);
    // Compared before the count goes down, since viewDepth was noted after counting up. With the
    // root at 1, a View at 2 and a Switch at 3, the Switch's end compares 3 with 2 and keeps the
    // view open; the View's own end compares 2 with 2 and closes it.
    if (!reading.view.empty() && reading.depth == reading.viewDepth)
        reading.view.clear();
    --reading.depth;
}

bool isPlainFileName(const char* name)
{
    // Keeps the joined path directly in the resources folder: "main.xml" passes, while
    // "a/main.xml", "..", an empty name and null do not.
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
    return m_refs.release([this] { delete this; });
}

HeadlessView::HeadlessView(FUnknown* controller, const std::vector<SkinControl>& elements)
    : m_controller(controller)
{
    m_controller->addRef();
    void* queried = nullptr;
    IPlugController* plugController = nullptr;
    // A successful query hands over a reference of its own, given back after the loop. Without
    // this interface the view is still built, with null for each control.
    if (controller->queryInterface(IPlugController::iid.bytes(), &queried) == kResultOk && queried)
        plugController = static_cast<IPlugController*>(queried);
    for (const SkinControl& element : elements) {
        FUnknown* control = nullptr;
        // findControl's pointer is taken as borrowed, so the view adds the reference that its
        // destructor releases.
        if (plugController && plugController->findControl(element.name.c_str(), &control) == kResultOk && control)
            control->addRef();
        else
            control = nullptr;
        m_controls.push_back(Control { element, control });
    }
    if (plugController)
        plugController->release();
}

HeadlessView::~HeadlessView()
{
    for (Control& control : m_controls)
        if (control.control)
            control.control->release();
    m_controls.clear();
    m_controller->release();
}

const HeadlessView::Control* HeadlessView::find(const std::string& name) const
{
    // With duplicate names the first in document order wins.
    for (const Control& control : m_controls)
        if (control.element.name == name)
            return &control;
    return nullptr;
}

bool HeadlessUserInterface::readSkin(const std::string& path, std::set<std::string>& names, std::string& error)
{
    std::map<std::string, std::vector<SkinControl>> views;
    return readSkin(path, names, views, error);
}

bool HeadlessUserInterface::readSkin(const std::string& path, std::set<std::string>& names,
    std::map<std::string, std::vector<SkinControl>>& views, std::string& error)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        error = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    std::string content;
    char buffer[4096];
    std::size_t got = 0;
    // Stops once the content has passed the limit, so a huge file costs at most one buffer more
    // than that. A file of exactly the limit is accepted.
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
    SkinReading found;
    XML_SetUserData(parser, &found);
    XML_SetElementHandler(parser, &startElement, &endElement);
    const bool parsed = XML_Parse(parser, content.data(), int(content.size()), XML_TRUE) == XML_STATUS_OK;
    if (!parsed)
        error = path + ": line " + std::to_string(XML_GetCurrentLineNumber(parser)) + ": "
            + XML_ErrorString(XML_GetErrorCode(parser));
    XML_ParserFree(parser);
    // The caller's containers are replaced only after a full parse; on failure they keep what they
    // had, though the handlers may have gathered part of the file.
    if (parsed) {
        names = std::move(found.names);
        views = std::move(found.views);
    }
    return parsed;
}

ResultCode HeadlessUserInterface::loadSkin(void* bundle, const char* name)
{
    // Forgotten first, so that a failed load leaves no earlier skin for createView to answer from.
    m_loaded = false;
    m_names.clear();
    m_views.clear();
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
    if (!readSkin(path, m_names, m_views, m_lastError))
        return kResultFalse;
    m_lastError.clear();
    m_loaded = true;
    return kResultOk;
}

ResultCode HeadlessUserInterface::createView(const char* viewName, FUnknown* controller, void* parent)
{
    if (!m_loaded || !viewName || !m_names.count(viewName))
        return kResultFalse;
    // Built only where there is a window to show it; the window's earlier view goes.
    if (controller && parent) {
        // m_names also holds elements that are no View; such a name passes the check above and
        // gets a view without controls.
        auto found = m_views.find(viewName);
        static const std::vector<SkinControl> none;
        // parent has to point to a HeadlessWindow, as the cast cannot check it. The new view is
        // complete before the old one is destroyed, so a controller shared by both stays
        // referenced throughout.
        static_cast<HeadlessWindow*>(parent)->view
            = std::make_unique<HeadlessView>(controller, found != m_views.end() ? found->second : none);
    }
    return kResultOk;
}
