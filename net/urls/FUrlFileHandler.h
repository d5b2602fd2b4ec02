#pragma once

#include "net/urls/FUrlHandler.h"

#include <cstdint>

// The handler of "file" URLs: the file text is a POSIX path, opened for reading through the
// native file system.
class FUrlFileHandler : public FUrlHandler {
    DECLARE_CMOBJECT_CLASS(FUrlFileHandler, FUrlHandler, "FUrlFileHandler")

    explicit FUrlFileHandler(FUrl* url);

    [[nodiscard]] static IPtr<FUrlHandler> create(FUrl& url);

    [[nodiscard]] bool openStream() override;
    [[nodiscard]] bool closeStream() override;
    [[nodiscard]] std::int64_t getSize() const override { return m_size; }

private:
    std::int64_t m_size = 0;
};
