#pragma once

#include "platform/CivilTime.h"

#include <ostream>

namespace Platform {

// How test messages show a clock time: 2000-7-1 12:0:0.
inline std::ostream& operator<<(std::ostream& out, const CivilTime& time)
{
    return out << time.year << "-" << time.month << "-" << time.day << " " << time.hour << ":" << time.minute << ":"
               << time.second;
}

} // namespace Platform
