add_fuzz_target(http_request_head SOURCES HttpRequestHeadFuzz.cpp LIBS net)
