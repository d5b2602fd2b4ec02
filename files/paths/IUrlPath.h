#pragma once

class FStream;
class String;

// The handler of one URL scheme, as the file layer uses it: it opens the URL's stream and keeps
// it.
class IUrlHandler {
public:
    // Whether the handler could open its stream.
    [[nodiscard]] virtual bool open() = 0;
    // The open stream, owned by the handler (borrowed); null when none is open.
    [[nodiscard]] virtual FStream* getStream() = 0;
    // Closes that stream.
    virtual void close() = 0;

protected:
    ~IUrlHandler() = default;
};

// What the file layer uses of a URL: the URL class of the network layer is an FPath whose full
// text is the URL text, and answers FPath::asUrl with this view.
class IUrlPath {
public:
    // The scheme, as written ("file", "http", ...).
    [[nodiscard]] virtual const String& getProtocol() const = 0;
    // The path part of the URL, still percent-escaped.
    [[nodiscard]] virtual const String& getUrlPath() const = 0;
    // The handler of the URL's scheme, made on first use and kept by the URL (borrowed); null
    // when no handler is registered for the scheme.
    [[nodiscard]] virtual IUrlHandler* findHandler() = 0;

protected:
    ~IUrlPath() = default;
};

// Replaces every "%" followed by two hexadecimal digits by the byte they give, on the UTF-8 form
// of the text; the result is 16-bit text again. False, text unchanged, when the bytes that come
// out are not UTF-8.
[[nodiscard]] bool unescapeUrlText(String& text);
