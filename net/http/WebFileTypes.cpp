// The file types a web server meets, so that a served file's Content-Type falls back to its
// type's MIME type.
#include "core/base/OneTimeProcedure.h"
#include "files/paths/FFileType.h"

#include <array>

namespace {

// mimeTypeOf looks a type up by the extension in lower case, so the extensions are written that
// way here. "htm" has a row of its own beside "html", while the JPEG row carries both spellings.
const std::array kWebFileTypes {
    FFileType(u"HTML Document", u"TEXT", u"html", u"html", u"text/html", u"public.html"),
    FFileType(u"HTML Document (short)", u"TEXT", u"htm", u"htm", u"text/html", u"public.html"),
    FFileType(u"Style Sheet", u"TEXT", u"css", u"css", u"text/css", u"public.css"),
    FFileType(u"JavaScript", u"TEXT", u"js", u"js", u"text/javascript", u"com.netscape.javascript-source"),
    FFileType(u"JSON Document", u"TEXT", u"json", u"json", u"application/json", u"public.json"),
    FFileType(u"Plain Text", u"TEXT", u"txt", u"txt", u"text/plain", u"public.plain-text"),
    FFileType(u"PNG Image", u"PNGf", u"png", u"png", u"image/png", u"public.png"),
    FFileType(u"JPEG Image", u"JPEG", u"jpg", u"jpeg", u"image/jpeg", u"public.jpeg"),
    FFileType(u"GIF Image", u"GIFf", u"gif", u"gif", u"image/gif", u"com.compuserve.gif"),
    FFileType(u"SVG Image", nullptr, u"svg", u"svg", u"image/svg+xml", u"public.svg-image"),
    FFileType(u"Icon", u"ICO ", u"ico", u"ico", u"image/vnd.microsoft.icon", u"com.microsoft.ico"),
};

// Must stay below the table: objects in one source file are initialized in the order they are
// defined, so the types exist by the time this one is constructed with the procedure that
// registers them.
const OneTimeProcedure kRegistration(
    OneTimeProcedure::Kind::Init,
    [] {
        for (const FFileType& type : kWebFileTypes)
            FFileType::registerType(type);
        return true;
    },
    "WebFileTypes", 50);

} // namespace
