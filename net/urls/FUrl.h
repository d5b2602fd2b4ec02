#pragma once

#include "core/base/IPtr.h"
#include "files/paths/FPath.h"
#include "files/paths/IUrlPath.h"

#include <cstdint>
#include <string>
#include <string_view>

class FUrlHandler;

// A URL that is also a path, so that the file layer opens it like a file: protocol ("http", no
// "://"), host, port (0 when none), file (the text after the host's "/", or everything after
// "://" for "file"), user and password. Texts are kept as UTF-8; the file is kept unescaped and
// escaped where it goes on the wire. The FPath view (folder text, name, kind) is derived from the
// fields after every change: folder text "protocol://host:port/" plus the file's folders, name
// the file's last segment, kind folder when the file ends in "/" or is empty.
//
// The password is never written by the text form or by either stored form.
//
// Threads: a value object, used by one thread at a time.
class FUrl : public FPath {
    DECLARE_CMOBJECT_CLASS(FUrl, FPath, "FUrl")

    FUrl();
    // Parses the text (UTF-8): "protocol://user:password@host:port/file"; a missing port takes
    // the scheme's default port when the scheme is registered.
    explicit FUrl(std::string_view text);
    // The parts as given; host and file trimmed of white space.
    FUrl(std::string protocol, std::string host, std::uint16_t port, std::string file, std::string user = {},
        std::string password = {});
    // The scheme's default port (0 when unknown).
    FUrl(std::string protocol, std::string host, std::string file);
    // Every field; the copy makes a handler of its own when the source has one.
    FUrl(const FUrl& other);
    // Every field; a URL that has a handler keeps it.
    FUrl& operator=(const FUrl& other);
    ~FUrl() override;

    [[nodiscard]] const std::string& getProtocol() const { return m_protocol; }
    [[nodiscard]] const std::string& getHost() const { return m_host; }
    [[nodiscard]] std::uint16_t getPort() const { return m_port; }
    [[nodiscard]] const std::string& getFile() const { return m_file; }
    [[nodiscard]] const std::string& getUser() const { return m_user; }
    [[nodiscard]] const std::string& getPassword() const { return m_password; }
    void setFile(std::string file);

    // True when the URL has a handler, making it on first use from the first registered scheme
    // entry that gives one.
    [[nodiscard]] bool findHandler();
    // The handler (borrowed), null before findHandler made one.
    [[nodiscard]] FUrlHandler* getHandler() const { return m_handler.get(); }
    // The scheme's registered default port (the path view follows); false, port unchanged, for an
    // unknown scheme.
    bool setDefaultPort();

    // "protocol://host:port/file" (the port only when not 0; user and password never); for
    // "file", "file://" and the file. The file is written as kept (unescaped). True when not
    // empty.
    bool toString(String& text) const;
    [[nodiscard]] std::string toText() const;

    // Percent-escapes every byte of the UTF-8 form except letters, digits and "-./_~&+=?", with two
    // lower-case hexadecimal digits.
    static void escape(String& text);
    [[nodiscard]] static std::string escape(std::string_view bytes);
    // Replaces every "%" and the (up to) two characters after it by the byte they give, a
    // character that is not a hexadecimal digit counting as 0. False, text unchanged, when the
    // result is not UTF-8 text or holds a NUL byte.
    [[nodiscard]] static bool unescape(String& text);
    [[nodiscard]] static std::string unescape(std::string_view bytes);

    // --- FPath: a name set here is escaped and changes the path view only; descend and ascend
    // change the file.
    void setName(const char16_t* name) override;
    void descend(const char16_t* name, std::int16_t kind) override;
    bool ascend() override;
    // The file is empty: "http://host/" is the root, whatever the folder text reads.
    [[nodiscard]] bool isRoot() const override { return m_file.empty(); }
    [[nodiscard]] IUrlPath* asUrl() override { return &m_urlView; }

    // --- CmObject: equal when every field is (case-sensitive). The stored forms leave the
    // password out (an empty text stands in its place in the binary form).
    [[nodiscard]] bool isEqual(const CmObject* other) const override;
    [[nodiscard]] std::int32_t compare(const CmObject* other) const override;
    [[nodiscard]] bool readFrom(IObjectArchive& archive) override;
    [[nodiscard]] bool writeTo(IObjectArchive& archive) const override;
    // "Protocol", "Host", "Port", then "File" and "User" when not empty. Restoring takes every
    // field a set holds ("Password" too) and empties the others; false, the URL unchanged, when
    // the port is not a port number.
    [[nodiscard]] bool storeAttributes(IAttributeSet& attributes) const override;
    [[nodiscard]] bool restoreAttributes(IAttributeSet& attributes) override;
    [[nodiscard]] IPtr<CmObject> clone() const override;

private:
    // The file layer's view of the URL.
    class UrlView : public IUrlPath {
    public:
        explicit UrlView(FUrl& url)
            : m_url(url)
        { }
        const String& getProtocol() const override { return m_url.m_protocolText; }
        const String& getUrlPath() const override { return m_url.m_fileText; }
        String getPlainText() const override;
        IUrlHandler* findHandler() override;

    private:
        FUrl& m_url;
    };

    void parse(std::string_view text);
    void copyFields(const FUrl& other);
    void updatePathParts();

    IPtr<FUrlHandler> m_handler;
    std::string m_protocol;
    std::string m_host;
    std::uint16_t m_port = 0;
    std::string m_file;
    std::string m_user;
    std::string m_password;
    // The protocol and the file as String, for the file layer's view.
    String m_protocolText;
    String m_fileText;
    UrlView m_urlView { *this };
};
