add_fuzz_target(websocket_frames SOURCES WebSocketFramesFuzz.cpp LIBS net)
