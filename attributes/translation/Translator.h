#pragma once

#include "attributes/translation/ITranslationReceiver.h"
#include "attributes/translation/ITranslator2.h"

#include "core/containers/THashDictionary.h"
#include "core/text/String.h"
#include "files/paths/FNPath.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class LanguageSettings;
template <typename T> class TArray;

// Turns the system's English user-interface texts (the keys) into the chosen interface language.
// The tables come from "translation.xml" in the bundle's Contents folder, in the XML format or the
// older 8-bit format; the chosen language is the two-letter code in "lang.cfg" in the preferences
// folder, else the language of the user's system. A translator that was never initialised answers
// every text with itself.
//
// The process-wide translator (global()) is the look-up of TranslatedString. Texts it keeps live
// until it is destroyed, so answered pointers stay valid that long; tables only grow.
//
// Threads: initialised and loaded on the main thread; look-ups may come from any thread once
// loading is done. Not reference counted: adding and releasing a reference do nothing.
class Translator : public ITranslationReceiver, public ITranslator2 {
public:
    // A pair kept in the text pool; equal when the texts are equal exactly.
    struct TransConstString {
        const char16_t* text = nullptr;
        friend bool operator==(const TransConstString& first, const TransConstString& second);
    };
    // A key with its translation, borrowed from the translator's pool.
    struct Candidate {
        const char16_t* key;
        const char16_t* translation;
    };

    static constexpr std::int32_t kTableBuckets = 2048;
    static constexpr std::int32_t kHashedUnits = 30;
    // Translation files larger than this are refused before anything is read.
    static constexpr std::int64_t kMaxFileBytes = 64 * 1024 * 1024;

    // The process-wide translator: made on first use, deleted at unload; null afterwards.
    [[nodiscard]] static Translator* global();

    // Reads "lang.cfg" in the application's preferences folder and "translation.xml" in its
    // bundle's Contents folder, with the process's language settings.
    Translator();
    // The same with the given folders and language settings (which must outlive the translator).
    Translator(LanguageSettings& languageSettings, const FPath& preferencesFolder, const FPath& contentsFolder);
    Translator(const Translator&) = delete;
    Translator& operator=(const Translator&) = delete;
    virtual ~Translator();

    // The bucket of a key: its first kHashedUnits units folded modulo kTableBuckets.
    [[nodiscard]] static std::uint32_t hashKey(const char16_t* key);

    // --- Initialisation.
    // The normal start: the language from "lang.cfg" (else the user's), the translation file,
    // then the language chosen among those it offers ("us" when it offers none of them, the table
    // then emptied). With loadingOff the translator stays empty for good.
    void init(bool loadingOff);
    // The given language (the text is kept by pointer and must outlive the translator) and the
    // translation file, without "lang.cfg" or a choice among the offered languages.
    void initWithLanguage(const char* code);
    // The given language and file; false when the file cannot be read.
    [[nodiscard]] bool initFromFile(const char* code, const FPath* path);
    // Reads a translation file's bytes; false when loading is off or the data does not parse.
    [[nodiscard]] bool loadFromBuffer(const void* data, std::int32_t sizeBytes, bool registerLanguages);

    // --- Look-up.
    // The translation of the current language, else the English text collected for the key, else
    // the source itself; null for null.
    [[nodiscard]] const char16_t* translate(const char16_t* source) override;
    // The key whose translation is the text; null when none.
    [[nodiscard]] const char16_t* findSource(const char16_t* text) const;
    // The keys that match the beginning of the text furthest, those with a "%s" where they part
    // from it first; null when no key shares the first character.
    [[nodiscard]] std::unique_ptr<std::vector<Candidate>> findCandidates(const char16_t* text) const;

    // --- Languages offered by the loaded file, in file order.
    [[nodiscard]] bool hasLanguages() const { return !m_languages.empty(); }
    [[nodiscard]] std::int32_t countLanguages() const { return static_cast<std::int32_t>(m_languages.size()); }
    // Null outside the list.
    [[nodiscard]] const char* getLanguageKey(std::int32_t index) const;
    [[nodiscard]] const char16_t* getLanguageName(std::int32_t index) const;
    // The index of the language whose code is the current code; 0 when none.
    [[nodiscard]] std::int32_t getLanguageIndex() const;
    // The current code, or the user's system language's code before initialisation.
    [[nodiscard]] const char* getCurrentLanguageCode() const;
    // Writes the language's code into "lang.cfg", for the next start: the file is replaced whole
    // (written beside it, synced, renamed over it), so a failure keeps the previous choice.
    void setLanguageIndex(std::int32_t index);
    [[nodiscard]] bool isInitialized() const { return m_initialized; }

    // --- ITranslationReceiver.
    std::int32_t addLanguage(const char* code, const char16_t* name) override;
    std::int32_t addTranslation(const char16_t* key, const char* code, const char16_t* text) override;

    // --- FUnknown: FUnknown, ITranslator and ITranslator2 give the ITranslator2 view.
    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override;
    std::uint32_t addRef() override { return 1; }
    std::uint32_t release() override { return 1; }

    // --- ITranslator2.
    std::int32_t loadFromMemory(const void* data, std::int32_t sizeBytes, std::int32_t* resultOut) override;
    std::int32_t reserved() override { return kNotImplemented; }
    std::int32_t getLanguageCode(char* buffer) override;
    std::int32_t translateInto(const char16_t* source, char16_t* destination, std::int32_t capacity) override;
    std::int32_t loadFromResource(void* resourceFile, const char16_t* name, const char* tag) override;

private:
    struct Language {
        const char* code;
        const char16_t* name;
    };
    struct EnglishText {
        const char16_t* key;
        const char16_t* text;
    };
    using Table = THashDictionary<TransConstString, TransConstString>;

    [[nodiscard]] const char16_t* keep(std::u16string_view text);
    [[nodiscard]] const char* keep(std::string_view text);
    [[nodiscard]] const char16_t* findEnglishText(const char16_t* key) const;
    [[nodiscard]] bool isCurrentCode(const char* code) const;

    void readLanguageConfig();
    void loadTranslationFile();
    void selectLanguage();
    [[nodiscard]] bool loadFile(const FPath& path, bool registerLanguages);
    [[nodiscard]] FNPath fileIn(const FPath& folder, const char16_t* name) const;
    [[nodiscard]] const FPath& preferencesFolder() const;
    [[nodiscard]] const FPath& contentsFolder() const;
    [[nodiscard]] const char* systemLanguageCode() const;

    LanguageSettings& m_languageSettings;
    // Empty: the application environment's folders.
    FNPath m_preferencesFolder;
    FNPath m_contentsFolder;
    bool m_ownFolders;

    Table m_table;
    std::vector<Language> m_languages;
    std::vector<EnglishText> m_englishTexts;
    const char* m_currentCode = nullptr;
    char m_codeBuffer[kLanguageCodeBytes] = {};
    // Every kept text; deques never move what they hold.
    std::deque<std::u16string> m_wideTexts;
    std::deque<std::string> m_narrowTexts;
    std::vector<std::string> m_loadedTags;
    bool m_initialized = false;
    bool m_loadingOff = false;
};
