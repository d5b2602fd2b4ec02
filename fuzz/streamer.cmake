add_fuzz_target(streamer_read SOURCES StreamerReadFuzz.cpp LIBS core)
