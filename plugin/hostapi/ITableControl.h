#pragma once

#include "core/base/FUnknown.h"

#include <cstdint>

// The data source of a table: the text or the flag of a cell, by row (from 0) and column name.
// Operations 2 and 4 are the host's and answer kResultFalse.
class IMatrixDef : public FUnknown {
public:
    static constexpr FUID iid { 0x9E41B7C0, 0x2AD54F61, 0xB8C30E7D, 0x564F1A92 };

    // 1: *text (when text is not null) borrowed until the source changes; kResultOk, or kResultFalse
    // for an unknown column or row.
    [[nodiscard]] virtual ResultCode getCellText(std::int32_t row, const char* column, const char16_t** text) = 0;
    virtual ResultCode hostOperation2() = 0;
    // 3: *flag 0 or 1; kResultOk, or kResultFalse for an unknown column or a null flag.
    [[nodiscard]] virtual ResultCode getCellFlag(std::int32_t row, const char* column, std::uint8_t* flag) = 0;
    virtual ResultCode hostOperation4() = 0;

protected:
    ~IMatrixDef() = default;
};

// The host's table control: made through IHostClasses with kClassId; it also answers the host
// value interface (IValue2), whose state flag is "enabled for editing". The table shows the
// source's cells for rows 0 to the row count - 1.
//
// Threads: the host's main thread.
class ITableControl : public FUnknown {
public:
    static constexpr FUID kClassId { 0x5B1D8E47, 0x0C3A4F92, 0x97E6A21B, 0x8F40D3C5 };
    static constexpr FUID iid { 0xD04F6A18, 0x3E7B4C25, 0xA9815F0C, 0x62B7E4D3 };

    // 1: the source (the table adds its own reference; null removes it).
    virtual void setDataSource(IMatrixDef* source) = 0;
    // 2: rows shown; below 0 counts as 0.
    virtual void setRowCount(std::int32_t rows) = 0;

protected:
    ~ITableControl() = default;
};
