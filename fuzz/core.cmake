add_fuzz_target(streamer_read_fuzzer SOURCES StreamerReadFuzz.cpp LIBS core)
