/*
 * Checks how the language list, the matching localization and the measurement system are derived
 * from locale settings. The first two tests pass the settings as plain arguments, while the last
 * sets environment variables, since localeMeasurementSystem is called without arguments.
 */
#include "platform/UserLocale.h"

#include "tests/support/EnvironmentScope.h"

#include <gtest/gtest.h>

using namespace Platform;
using Strings = std::vector<std::string>;
using TestSupport::EnvironmentScope;

TEST(UserLocale, PreferredLanguagesFollowTheCLibraryPrecedence)
{
    struct Case {
        const char *language, *lcAll, *lcMessages, *lang;
        Strings expected;
    };
    // LC_ALL goes before LC_MESSAGES and that before LANG, with an empty value passed over like a
    // null one. The codeset and modifier are dropped: sr_RS@latin gives sr_RS. In de::de_AT the
    // empty entry is skipped, and de_AT from LANG is not added a second time.
    const Case cases[] = {
        { nullptr, nullptr, nullptr, "de_DE.UTF-8", { "de_DE" } },
        { "fr:de", nullptr, nullptr, "en_US.UTF-8", { "fr", "de", "en_US" } },
        { "fr:de", nullptr, nullptr, "C", {} }, // LANGUAGE counts only beside a real locale
        { "fr", nullptr, nullptr, nullptr, {} },
        { nullptr, "ja_JP.UTF-8", "de_DE", "en_US", { "ja_JP" } },
        { nullptr, nullptr, "de_DE", "en_US", { "de_DE" } },
        { nullptr, "", "", "sr_RS@latin", { "sr_RS" } },
        { "de::de_AT", nullptr, nullptr, "de_AT.UTF-8", { "de", "de_AT" } },
        { nullptr, nullptr, nullptr, "POSIX", {} },
    };
    for (const Case& c : cases)
        EXPECT_EQ(preferredLanguagesFrom(c.language, c.lcAll, c.lcMessages, c.lang), c.expected)
            << (c.language ? c.language : "-") << " " << (c.lang ? c.lang : "-");
}

TEST(UserLocale, OneLocalizationServesTheMostPreferredLanguage)
{
    struct Case {
        Strings available, preferred, expected;
    };
    // The order of preference decides, not the order of what is available: en_GB comes before de,
    // so English wins although German is listed first. de_AT falls back to de.
    const Case cases[] = {
        { { "English", "German", "Japanese" }, { "de_DE" }, { "German" } },
        { { "English", "German", "Japanese" }, { "ja_JP" }, { "Japanese" } },
        { { "de", "en" }, { "fr", "de_AT" }, { "de" } },
        { { "zh", "zh_CN" }, { "zh_CN" }, { "zh_CN" } }, // the whole tag before the language
        { { "German", "English" }, { "en_GB", "de" }, { "English" } },
        { { "German", "English" }, { "fr_FR" }, {} },
        { {}, { "de" }, {} },
        { { "German" }, {}, {} },
    };
    for (const Case& c : cases)
        EXPECT_EQ(preferredLocalizations(c.available, c.preferred), c.expected) << c.preferred.size();
}

TEST(UserLocale, MeasurementSystemComesFromTheLocale)
{
    // LC_ALL outranks LC_MEASUREMENT and LANG is the fallback, so both are cleared or the
    // machine's own values could decide.
    EnvironmentScope all("LC_ALL", nullptr);
    EnvironmentScope lang("LANG", nullptr);
    {
        EnvironmentScope measurement("LC_MEASUREMENT", nullptr);
        EXPECT_EQ(localeMeasurementSystem(), std::nullopt);
    }
    {
        EnvironmentScope measurement("LC_MEASUREMENT", "no_SUCH.UTF-8");
        EXPECT_EQ(localeMeasurementSystem(), std::nullopt);
    }
    // Both locales are made by scripts/setup.sh.
    {
        EnvironmentScope measurement("LC_MEASUREMENT", "de_DE.UTF-8");
        EXPECT_EQ(localeMeasurementSystem(), "Metric");
    }
    {
        EnvironmentScope measurement("LC_MEASUREMENT", "en_US.UTF-8");
        EXPECT_EQ(localeMeasurementSystem(), "U.S.");
        // LC_MEASUREMENT still says en_US here, so Metric can only come from LC_ALL.
        EnvironmentScope overriding("LC_ALL", "de_DE.UTF-8");
        EXPECT_EQ(localeMeasurementSystem(), "Metric");
    }
}
