#pragma once

#include <cstdint>

// A named filter that a live translation tool asks whether an item must be left alone. It lists
// itself with TranslationFilters while it exists.
class IRealtimeTranslatorBlacklist {
public:
    IRealtimeTranslatorBlacklist();
    IRealtimeTranslatorBlacklist(const IRealtimeTranslatorBlacklist& other);
    IRealtimeTranslatorBlacklist& operator=(const IRealtimeTranslatorBlacklist&) { return *this; }
    virtual ~IRealtimeTranslatorBlacklist();

    // The filter's name (8-bit), by which TranslationFilters finds it.
    [[nodiscard]] virtual const char* getName() const = 0;
    // Non-zero when the item (borrowed for the call) is to be left alone.
    [[nodiscard]] virtual std::int32_t isBlacklisted(const void* item) = 0;
};
