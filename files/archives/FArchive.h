#pragma once

#include "objects/CmObject.h"
#include "objects/IObjectArchive.h"

#include <cstdint>
#include <vector>

class FStream;

// Told of each error an archive meets, with the error code and a second argument of 0.
class IArchiveErrorHandler {
public:
    virtual void onArchiveError(std::int32_t code, std::int32_t detail) = 0;

protected:
    ~IArchiveErrorHandler() = default;
};

// The base of the object archives: the stream (borrowed for the archive's life), the mode, the
// version of the class whose object is being read, and the status with the list of the distinct
// error codes met. One pass over one stream in one mode.
//
// Status: 0; kStreamFailure (-100) after the stream failed or an object could not be read, which
// stays; kWrongObject (-99) for an unknown, refused, wrongly typed or dangling object, reset by
// the next object read.
class FArchive : public IObjectArchive {
public:
    enum Mode : std::int32_t {
        kReading = 0,
        kWriting = 1,
    };
    static constexpr std::int32_t kStreamFailure = -100;
    static constexpr std::int32_t kWrongObject = -99;

    // The handler is borrowed and may be null.
    FArchive(FStream& stream, Mode mode, IArchiveErrorHandler* errorHandler);
    virtual ~FArchive() = default;
    FArchive(const FArchive&) = delete;
    FArchive& operator=(const FArchive&) = delete;

    [[nodiscard]] FStreamer& getStreamer() override;
    [[nodiscard]] FStream& getStream() { return m_stream; }
    [[nodiscard]] Mode getMode() const { return m_mode; }

    // The shared forms.
    [[nodiscard]] IPtr<CmObject> readObject(const char* expectedClassName)
    {
        return readObject(expectedClassName, true);
    }
    [[nodiscard]] bool writeObject(const CmObject* object) { return writeObject(object, true); }
    using IObjectArchive::readObject;
    using IObjectArchive::writeObject;

    // The version stored with the class of the object being read; 0 otherwise.
    [[nodiscard]] std::int32_t getVersion() const { return m_version; }
    [[nodiscard]] std::int32_t getStatus() const { return m_status; }
    // The distinct error codes met, in the order first met.
    [[nodiscard]] const std::vector<std::int32_t>& getErrors() const { return m_errors; }
    // Records a stream failure when the stream reports one; the status.
    std::int32_t checkStream();

protected:
    void setVersion(std::int32_t version) { m_version = version; }
    // Status 0 for a new object read, unless the stream failed before.
    void resetStatus();
    // The status becomes the code; the handler is told; the code is listed once.
    void fail(std::int32_t code);

private:
    FStream& m_stream;
    Mode m_mode;
    std::int32_t m_version = 0;
    IArchiveErrorHandler* m_errorHandler;
    std::int32_t m_status = 0;
    std::vector<std::int32_t> m_errors;
};
