add_fuzz_target(json_reader_fuzzer SOURCES JsonReaderFuzz.cpp LIBS remote)
