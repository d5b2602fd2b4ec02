#pragma once

#include "core/base/IReference.h"
#include "core/text/String.h"

#include <cstdint>

class FUnknown;

namespace Alert {

// What an alert shows.
struct Record {
    std::int32_t kind = 0;
    String message;
    // Button texts; empty ones are the host's choice.
    String firstButton;
    String secondButton;
    String thirdButton;
    std::int32_t flags = 0;
    // Borrowed for the call; the caller releases it afterwards.
    FUnknown* context = nullptr;
};

// The host's alert dialog. Installed in the application environment; called on the main thread.
class IDialog : public Core::IReference {
public:
    // Shows the alert and waits for the user: the number of the chosen button (1 = the first);
    // -1 when nothing was shown.
    virtual std::int32_t show(const Record& alert) = 0;
};

} // namespace Alert
