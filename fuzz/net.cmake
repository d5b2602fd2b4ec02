add_fuzz_target(text_record_fuzzer SOURCES TextRecordFuzz.cpp LIBS net)
add_fuzz_target(http_request_head_fuzzer SOURCES HttpRequestHeadFuzz.cpp LIBS net)
add_fuzz_target(websocket_frames_fuzzer SOURCES WebSocketFramesFuzz.cpp LIBS net)
