#pragma once

#include "files/settings/IDefaultPool3.h"
#include "host/RefCounted.h"

#include <map>
#include <mutex>
#include <string>
#include <utility>

// The host's settings store: values by (section, key) in one text file (format in
// HostOperations.h), written whole after every change and replaced crash-safely: a temporary file
// beside it, synced, renamed over it. A failed write leaves the old file and reports itself.
//
// Texts handed out stay valid until the same key is set again or the store goes.
//
// Threads: any; one lock guards the values and the file.
class SettingsFile final : public IDefaultPool3 {
public:
    explicit SettingsFile(std::string path);

    // False (with the reason in error) when the file exists but cannot be read, is larger than
    // the limit or holds a malformed line; the store then starts empty and never writes over the
    // file, so nothing stored is lost.
    [[nodiscard]] bool load(std::string& error);
    [[nodiscard]] const std::string& getPath() const { return m_path; }

    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override;
    std::uint32_t addRef() override { return m_refs.addRef(); }
    std::uint32_t release() override;

    bool setInt(const char* group, const char* key, std::int32_t value) override;
    bool getInt(const char* group, const char* key, std::int32_t* value) override;
    bool setFloat(const char* group, const char* key, double value) override;
    bool getFloat(const char* group, const char* key, double* value) override;
    bool setString(const char* group, const char* key, const char* text) override;
    const char* getString(const char* group, const char* key) override;
    // Objects are not kept by this host: false and null.
    bool setObject(const char* group, const char* key, FUnknown* object) override;
    FUnknown* getObject(const char* group, const char* key) override;
    // UTF-16 texts are kept as given; null clears the key. Both forms share one value.
    bool setWideString(const char* group, const char* key, const char16_t* text) override;
    const char16_t* getWideString(const char* group, const char* key) override;
    bool setWideStringAlt(const char* group, const char* key, const char16_t* text) override;
    const char16_t* getWideStringAlt(const char* group, const char* key) override;

private:
    struct Value {
        char kind = 's';
        std::string text;
        std::u16string wide;
    };
    using Key = std::pair<std::string, std::string>;

    ~SettingsFile();
    [[nodiscard]] bool set(const char* group, const char* key, Value value);
    [[nodiscard]] const Value* find(const char* group, const char* key, char kind) const;
    [[nodiscard]] bool save() const;

    RefCounted m_refs;
    std::string m_path;
    mutable std::mutex m_lock;
    std::map<Key, Value> m_values;
    bool m_writable = true;
};
