add_fuzz_target(parser_fuzzer SOURCES ParserFuzz.cpp LIBS files)
add_fuzz_target(inflate_fuzzer SOURCES InflateFuzz.cpp LIBS files)
add_fuzz_target(path_text SOURCES PathTextFuzz.cpp LIBS files)
