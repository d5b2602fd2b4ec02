#pragma once

class String;

// Names the copy of something: "Track" becomes "Track Copy" (the translated word), then
// "Track Copy 2", "Track Copy 3" and so on.
void makeCopyName(String& name);
