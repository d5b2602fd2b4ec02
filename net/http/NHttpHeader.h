#pragma once

#include "net/http/IHeader.h"

#include <map>
#include <string>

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

private:
    std::map<std::string, std::string> m_fields;
};

} // namespace HTTP
