# Read by ctest after the discovered tests: the suites that start the HTTP binding's server take
# their ports from the binding's fixed range (45000-45010), shared with the remote tests, so they
# run one at a time with those.
foreach(test IN LISTS plugin_tests_TESTS)
  if(test MATCHES "^ValueHttpCallConcurrency")
    set_tests_properties("${test}" PROPERTIES RESOURCE_LOCK remote_binding_ports)
  endif()
endforeach()
