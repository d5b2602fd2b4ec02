#pragma once

#include "net/http/IHeader.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace HTTP {

// The field map that requests and responses share.
class NHttpHeader : public IHeader {
public:
    std::int32_t setField(const char* name, const char* value) override;
    [[nodiscard]] const char* getField(const char* name) const override;
    [[nodiscard]] std::int32_t getContentLength(std::uint64_t& length) const override;
    void setContentLength(std::uint64_t length) override;
    std::int32_t write(FStream& stream) const override;

protected:
    ~NHttpHeader() = default;
    // The field lines as write sends them.
    void appendFields(std::string& text) const;
    // Forgets every field; their storage stays for the next message on the same connection, up to
    // kKeptFields fields of at most kKeptFieldBytes each (a huge head keeps nothing beyond that).
    void clearFields();
    static constexpr std::size_t kKeptFields = 64;
    static constexpr std::size_t kKeptFieldBytes = 1024;

private:
    struct Field {
        std::string name; // upper-cased
        std::string value;
    };
    // Where the name is, or would go, among the fields in use (they are in byte order of the
    // upper-cased names); found tells whether it is there.
    [[nodiscard]] std::size_t locate(std::string_view name, bool& found) const;

    // The first m_count are in use; those after them are kept for their storage.
    std::vector<Field> m_fields;
    std::size_t m_count = 0;
};

} // namespace HTTP
