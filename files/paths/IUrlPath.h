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
// text is the URL text, and answers FPath::asUrl with this view. Escaping and unescaping are the
// URL class's own; the file layer only reads the unescaped texts.
class IUrlPath {
public:
    // The scheme, as written ("file", "http", ...).
    [[nodiscard]] virtual const String& getProtocol() const = 0;
    // The path part of the URL, unescaped (for "file", the POSIX path).
    [[nodiscard]] virtual const String& getUrlPath() const = 0;
    // The URL's text with its path unescaped ("zpk://web app/a+b.css"), as archive URLs are read.
    [[nodiscard]] virtual String getPlainText() const = 0;
    // The handler of the URL's scheme, made on first use and kept by the URL (borrowed); null
    // when no handler is registered for the scheme.
    [[nodiscard]] virtual IUrlHandler* findHandler() = 0;

protected:
    ~IUrlPath() = default;
};
