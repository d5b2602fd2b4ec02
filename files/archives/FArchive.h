#pragma once

#include "objects/CmObject.h"
#include "objects/IObjectArchive.h"

#include <cstdint>
#include <vector>

class FStream;
class MetaClass;

// Told of each error an archive records, with the error code and a second argument of 0.
class IArchiveErrorHandler {
public:
    virtual void report(std::int32_t code, std::int32_t detail) = 0;

protected:
    ~IArchiveErrorHandler() = default;
};

// The base of the object archives: the stream (borrowed for the archive's life, may be absent),
// the mode, the version of the class whose object is being read, and the error bookkeeping that
// every reader and writer of an archive shares: the status (0 while sound, else the code of the
// last error, except that kStreamFailure once set is never replaced) and the list of the distinct
// error codes in the order first met.
//
// Readers do a unit of work and then ask checkStream; a non-zero status means that unit failed. A
// reader that can step over a bad unit calls clearStatus, which never clears kStreamFailure.
class FArchive : public IObjectArchive {
public:
    enum Mode : std::int32_t {
        kReading = 0,
        kWriting = 1,
    };
    // The stream failed; never cleared.
    static constexpr std::int32_t kStreamFailure = -100;
    // An object record that cannot be resolved: unknown or refused class, a back-reference out of
    // range or to an object of another class than expected.
    static constexpr std::int32_t kWrongObject = -99;
    // A class that cannot be created.
    static constexpr std::int32_t kClassNotCreatable = -98;
    // An attribute value with a bad flag word.
    static constexpr std::int32_t kBadValue = -97;

    // The stream and the handler are borrowed; either may be null.
    FArchive(FStream* stream, Mode mode, IArchiveErrorHandler* errorHandler);
    virtual ~FArchive() = default;
    FArchive(const FArchive&) = delete;
    FArchive& operator=(const FArchive&) = delete;

    [[nodiscard]] FStream* getStream() const { return m_stream; }
    [[nodiscard]] Mode getMode() const { return m_mode; }

    // The shared forms.
    [[nodiscard]] IPtr<CmObject> readObject(const char* expectedClassName)
    {
        return readObject(expectedClassName, true);
    }
    [[nodiscard]] bool writeObject(const CmObject* object) { return writeObject(object, true); }
    using IObjectArchive::readObject;
    using IObjectArchive::writeObject;

    // Writes a class reference; false when it could not be written.
    [[nodiscard]] virtual bool writeClass(const MetaClass& record) = 0;
    // Reads a class reference: the class record, or null (the tag tells what was read instead).
    // Version: what was stored with the class.
    [[nodiscard]] virtual const MetaClass* readClass(std::int32_t& tag, std::int16_t& version) = 0;

    // The version stored with the class of the object being read; 0 outside such a read.
    [[nodiscard]] std::int32_t getVersion() const override { return m_version; }
    [[nodiscard]] std::int32_t getStatus() const { return m_status; }
    // The distinct error codes met, in the order first met.
    [[nodiscard]] const std::vector<std::int32_t>& getErrors() const { return m_errors; }

    // Tells the handler; the status becomes the code unless it is kStreamFailure; the code is
    // listed once.
    void reportError(std::int32_t code) override;
    // Reports kStreamFailure once when there is a stream and it is no longer sound; the status.
    std::int32_t checkStream() override;
    // Status 0 for the next unit, unless the stream failed.
    void clearStatus();

protected:
    void setVersion(std::int32_t version) { m_version = version; }

private:
    FStream* m_stream;
    Mode m_mode;
    std::int32_t m_version = 0;
    IArchiveErrorHandler* m_errorHandler;
    std::int32_t m_status = 0;
    std::vector<std::int32_t> m_errors;
};
