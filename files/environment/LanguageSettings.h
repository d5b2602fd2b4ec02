#pragma once

#include "core/text/String.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

// The interface language: the one the user's system prefers among the module's bundle
// localisations, and the one the application chose. Languages are indexes 0 to 49 into a fixed
// table of codes and English names; its codes are its own ("us" English, "jp" Japanese, "bp"
// Brazilian Portuguese), not ISO codes.
//
// Finding the system language also sets what the system code page stands for: Shift-JIS X0213
// for Japanese, Mac Roman otherwise.
//
// Threads: callable from any thread; the system language is found once.
class LanguageSettings {
public:
    static constexpr std::int32_t kLanguageCount = 50;
    static constexpr std::int32_t kEnglish = 0;
    static constexpr std::int32_t kJapanese = 3;
    static constexpr std::int32_t kChinese = 9;
    static constexpr std::int32_t kKorean = 17;

    // The process's settings: a process object (core/base/Singleton.h), deleted at unload.
    [[nodiscard]] static LanguageSettings& instance();

    // Separate settings, nothing found or chosen; the process uses instance().
    LanguageSettings() = default;
    LanguageSettings(const LanguageSettings&) = delete;
    LanguageSettings& operator=(const LanguageSettings&) = delete;

    // The system language, found at the first call from the user's preferred localisations of the
    // module's bundle (English when there is no bundle or none matches).
    [[nodiscard]] std::int32_t getSystemLanguage();
    // The chosen language once one was set, else the system language.
    [[nodiscard]] std::int32_t getLanguage();
    void setLanguage(std::int32_t index);

    // Steps of getSystemLanguage after the platform query: each localisation in list order is
    // matched against the table's English names, then its matching codes (exact comparison); a
    // later match replaces an earlier one. Sets the system code page and marks the language found.
    std::int32_t adoptSystemLanguage(const std::vector<String>& preferredLocalizations);

    // The row's two-letter code (8-bit) or English name (UTF-16); empty text for an index outside
    // the table.
    [[nodiscard]] static const char* getLanguageCode(std::int32_t index);
    [[nodiscard]] static const char16_t* getLanguageName(std::int32_t index);
    // The index of the row with that code or name (exact comparison); 0 (English) when none has it.
    [[nodiscard]] static std::int32_t findLanguageCode(const char* code);
    [[nodiscard]] static std::int32_t findLanguageName(const char16_t* name);

private:
    std::mutex m_findLock;
    std::atomic<std::int32_t> m_systemLanguage { kEnglish };
    std::atomic<std::int32_t> m_chosenLanguage { kEnglish };
    std::atomic<bool> m_systemLanguageFound { false };
    std::atomic<bool> m_chosenLanguageSet { false };
};
