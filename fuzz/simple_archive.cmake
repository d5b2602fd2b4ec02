add_fuzz_target(simple_archive SOURCES SimpleArchiveFuzz.cpp LIBS files objects)
