add_fuzz_target(parser_fuzzer SOURCES ParserFuzz.cpp LIBS files)
