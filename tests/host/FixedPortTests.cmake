# Read by ctest after the discovered tests: the host's device starts its server on the binding's
# fixed ports (45000-45010), so these tests run one at a time with the other tests that take them.
foreach(test IN LISTS host_tests_TESTS)
  if(test MATCHES "^(HostProgram|HostServer|HostProjects|PluginBundleConcurrency|HostValuePolling|HostProjectDependents)")
    set_tests_properties("${test}" PROPERTIES RESOURCE_LOCK remote_binding_ports)
  endif()
endforeach()
