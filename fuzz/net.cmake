add_fuzz_target(text_record_fuzzer SOURCES TextRecordFuzz.cpp LIBS net)
