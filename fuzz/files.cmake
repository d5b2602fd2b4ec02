add_fuzz_target(inflate_fuzzer SOURCES InflateFuzz.cpp LIBS files)
add_fuzz_target(parser_fuzzer SOURCES ParserFuzz.cpp LIBS files)
add_fuzz_target(simple_archive_fuzzer SOURCES SimpleArchiveFuzz.cpp LIBS files)
# The resource archive finds its compression engine through the component registry of services.
add_fuzz_target(resource_archive_fuzzer SOURCES ResourceArchiveFuzz.cpp LIBS files services)
