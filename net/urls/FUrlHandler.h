#pragma once

#include "files/paths/IUrlPath.h"
#include "files/streams/FStream.h"
#include "net/urls/UrlMetaHandler.h"
#include "objects/CmObject.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class FUrl;

// Opens the resource of one URL as a byte stream and keeps that stream until it is closed. Each
// scheme has a handler class, registered with its default port in a process-wide registry (in the
// order of registration; the first entry of a scheme wins, names compared with case).
//
// The handler belongs to its URL, which it only points to (the URL outlives it).
//
// Threads: one user at a time; a subclass says which calls may come from another thread.
class FUrlHandler : public CmObject, public IUrlHandler {
    DECLARE_CMOBJECT_CLASS(FUrlHandler, CmObject, "FUrlHandler")

    explicit FUrlHandler(FUrl* url);

    // Opens the resource as the handler's stream; true when it is open.
    [[nodiscard]] virtual bool openStream() = 0;
    // Closes the open stream; false when none was open or closing failed.
    [[nodiscard]] virtual bool closeStream() = 0;
    // Makes a blocked open or read return; nothing here.
    virtual void abort() { }
    // The open stream (borrowed), null when closed.
    [[nodiscard]] FStream* getStream() override { return m_stream.get(); }
    // The size of the resource; 0 here.
    [[nodiscard]] virtual std::int64_t getSize() const { return 0; }
    [[nodiscard]] FUrl* getUrl() const { return m_url; }

    // --- The registry. Appends an entry; true.
    static bool registerScheme(std::string scheme, std::uint16_t defaultPort, UrlMetaHandler::CreateFunction create);
    // Forgets every entry (the module's unload).
    static void clearSchemes();
    [[nodiscard]] static std::optional<std::uint16_t> defaultPortOf(std::string_view scheme);
    // A new handler for the URL from the first entry of its scheme that gives one; empty when none
    // does.
    [[nodiscard]] static IPtr<FUrlHandler> createFor(FUrl& url);

    // --- The file layer's view.
    [[nodiscard]] bool open() override { return openStream(); }
    void close() override { static_cast<void>(closeStream()); } // the file layer has no use for the result

protected:
    void setStream(IPtr<FStream> stream) { m_stream = std::move(stream); }
    // The stream with the handler's reference, for the caller to release; the handler is closed.
    [[nodiscard]] FStream* takeStream() { return m_stream.take(); }
    void setUrl(FUrl* url) { m_url = url; }

private:
    FUrl* m_url;
    IPtr<FStream> m_stream;
};
