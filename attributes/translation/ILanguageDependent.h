#pragma once

// An object that must refresh its texts when the interface language changes. It lists itself with
// LanguageDependents while it exists (from construction to destruction).
class ILanguageDependent {
public:
    ILanguageDependent();
    ILanguageDependent(const ILanguageDependent& other);
    ILanguageDependent& operator=(const ILanguageDependent&) { return *this; }
    virtual ~ILanguageDependent();

    // Called on the main thread by LanguageDependents::notifyLanguageChanged.
    virtual void languageChanged() = 0;
};
