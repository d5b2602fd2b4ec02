/*
 * Maps the locale's name for its measurement system to a number, with the platform query kept
 * apart from the matching.
 */
#include "files/environment/MeasurementSystem.h"

#include "core/text/ConstString.h"
#include "platform/UserLocale.h"

#include <optional>
#include <string>

std::int32_t getMeasurementSystem()
{
    // The local optional keeps the text alive while c_str() is in use; no value becomes null,
    // which gives -1.
    const std::optional<std::string> name = Platform::localeMeasurementSystem();
    return measurementSystemNamed(name ? name->c_str() : nullptr);
}

std::int32_t measurementSystemNamed(const char* name)
{
    if (!name)
        return -1;
    const ConstString text(name);
    if (text.compare(ConstString("U.S."), CaseMode::Insensitive) == 0)
        return 0;
    if (text.compare(ConstString("Metric"), CaseMode::Insensitive) == 0)
        return 1;
    return -1;
}
