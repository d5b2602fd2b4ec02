# Read by ctest after the discovered tests: a device that initializes starts its server on the
# binding's fixed ports (45000-45010), as do the web-app and value-call tests, so those tests run
# one at a time with the other tests that take these ports, however many jobs a machine runs at
# once.
foreach(test IN LISTS plugin_tests_TESTS)
  if(test MATCHES "^(DUVEVITest|LoginServer|WebAppHostingConcurrency|Login/DeviceWebAppsConcurrency|DeviceWebApps|ValueHttpCallConcurrency|SetupViewServer|DeviceServer|TransportServer)")
    set_tests_properties("${test}" PROPERTIES RESOURCE_LOCK remote_binding_ports)
  endif()
endforeach()
# The arranger's and the command list's server tests run the stand-in host, whose device serves on
# those ports too.
foreach(test IN LISTS plugin_tests_TESTS)
  if(test MATCHES "^(ArrangerServer|CommandServer)")
    set_tests_properties("${test}" PROPERTIES RESOURCE_LOCK remote_binding_ports)
  endif()
endforeach()
