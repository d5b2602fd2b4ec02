# Read by ctest after the discovered tests: the HTTP binding's servers take their ports from one
# fixed range (45000-45010), so the tests that start them run one at a time, however many jobs a
# machine runs at once.
foreach(test IN LISTS remote_tests_TESTS)
  if(test MATCHES "^(RemoteHttpBindingConcurrency|RemoteWebSocketBindingConcurrency|RemoteNodeManager)")
    set_tests_properties("${test}" PROPERTIES RESOURCE_LOCK remote_binding_ports)
  endif()
endforeach()
# The stream servers take their ports from 50000 up.
foreach(test IN LISTS remote_tests_TESTS)
  if(test MATCHES "^RemoteStreamPair")
    set_tests_properties("${test}" PROPERTIES RESOURCE_LOCK stream_pair_ports)
  endif()
endforeach()
