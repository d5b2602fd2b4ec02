# Read by ctest after the discovered tests: the WebSocket binding's server takes its port from one
# fixed range (45000-45010), so the tests that start it run one at a time, however many jobs a
# machine runs at once.
foreach(test IN LISTS plugin_tests_TESTS)
  if(test MATCHES "^(WebAppHostingConcurrency|Login/DeviceWebAppsConcurrency)")
    set_tests_properties("${test}" PROPERTIES RESOURCE_LOCK remote_binding_ports)
  endif()
endforeach()
