#pragma once

#include "core/base/FUID.h"
#include "core/base/FUnknown.h"

// A preference pool of a component's own, kept in one settings file (FXmlArchive's files: the
// name without extension, in the preferences folder; reading falls back to the bundle's copy).
// Creating this interface's ID through the class registry gives a new, empty pool.
class IPlugDefaults : public FUnknown {
public:
    static constexpr FUID iid { 0x29B1D8E3, 0x917342F5, 0xB2D5ED9B, 0x77AB84DF };

    // The pool restores itself from the file's root element; false, the pool as it was, when no
    // file opens or it does not read.
    virtual bool load(const char16_t* fileName, const char* rootName) = 0;
    // The pool's stored form written under the root element; false when it cannot be written
    // (the previous file then stays as it was).
    virtual bool save(const char16_t* fileName, const char* rootName) = 0;

protected:
    ~IPlugDefaults() = default;
};
