#pragma once

class String;

// Replaces the last "," of the text by "." (nothing when there is none), so that a number typed
// with a decimal comma ("2,5") reads as one; at most one character changes.
void normalizeDecimalSeparator(String& text);
