# Our KOVA host: its parts on their own, and through the test module and the kova-host tool.
emberline_add_test(kova_host_tests
  SOURCES host_key_value_test.cpp
          host_object_registry_test.cpp
          host_requests_test.cpp
          host_command_parts_test.cpp
  LIBS kova_host_commands kova_host)
