#pragma once

// Marks what the shared platform library exports; everything else in it stays hidden.
#define PLATFORM_API __attribute__((visibility("default")))
