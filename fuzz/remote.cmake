# Whole: the class records of the remote layer enter the class registry from their own object files.
add_fuzz_target(binary_call_record_fuzzer SOURCES BinaryCallRecordFuzz.cpp
                LIBS $<LINK_LIBRARY:WHOLE_ARCHIVE,remote> attributes)
add_fuzz_target(json_reader_fuzzer SOURCES JsonReaderFuzz.cpp LIBS remote)
add_fuzz_target(websocket_messages_fuzzer SOURCES WebSocketMessagesFuzz.cpp
                LIBS $<LINK_LIBRARY:WHOLE_ARCHIVE,remote> attributes)
