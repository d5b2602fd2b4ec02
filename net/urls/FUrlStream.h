#pragma once

#include "net/streams/NStream.h"

class FUrl;

// A network stream opened for a URL, which it only points to (the URL's handler owns the stream,
// the URL owns the handler). It records no addresses: a client has no use for reverse look-ups.
class FUrlStream : public NStream {
    DECLARE_CMOBJECT_CLASS(FUrlStream, NStream, "FUrlStream")

    explicit FUrlStream(FUrl* url = nullptr);

    void setUrl(FUrl* url) { m_url = url; }
    [[nodiscard]] FUrl* getUrl() const { return m_url; }

private:
    FUrl* m_url;
};
