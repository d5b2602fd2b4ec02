#pragma once

#include "core/text/IString.h"
#include "core/text/IStringResult.h"

// A string type (String or one derived from it) that also offers its text through IStringResult
// and IString. The object that derives from it supplies the FUnknown part: reference count and the
// query that hands out these two views.
template <typename Text> class StringInterfaces : public Text, public IStringResult, public IString {
public:
    using Text::Text;

    // IStringResult: assigns 8-bit text (null empties).
    void setText(const char* text) override { this->assign(text); }
    // IString.
    void setText8(const char* text) override { this->assign(text); }
    void setText16(const char16_t* text) override { this->assign(text); }
    const char* text8() override { return Text::text8(); }
    const char16_t* text16() override { return Text::text16(); }
    using Text::take;
    void take(void* buffer, bool wide) override { this->adoptBuffer(buffer, wide); }
    [[nodiscard]] bool isWide() const override { return Text::isWide(); }
};
