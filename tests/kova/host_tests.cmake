# Our KOVA host: its parts on their own, and through the test module and the kova-host tool.
emberline_add_test(kova_host_tests
  SOURCES host_key_value_test.cpp
          host_object_registry_test.cpp
          host_requests_test.cpp
          host_command_parts_test.cpp
  LIBS kova_host_commands kova_host)

if(TARGET kova_test_module)
  emberline_add_test(kova_host_module_tests
    SOURCES host_selectors_test.cpp
            host_routes_test.cpp
            host_cards_test.cpp
            host_cli_test.cpp
    LIBS kova_host)
  if(TARGET kova_host_render)
    target_sources(kova_host_module_tests PRIVATE host_cli_process_test.cpp host_realtime_test.cpp)
    target_link_libraries(kova_host_module_tests PRIVATE kova_host_commands kova_host_render)
  endif()
  add_dependencies(kova_host_module_tests kova_test_module kova-host)
  target_compile_definitions(kova_host_module_tests PRIVATE
    EMBERLINE_KOVA_TEST_MODULE="$<TARGET_FILE:kova_test_module>"
    EMBERLINE_KOVA_HOST_CLI="$<TARGET_FILE:kova-host>"
    EMBERLINE_NOT_A_MODULE="$<TARGET_FILE:kova_tmx>"
    EMBERLINE_VST_HOST_CLI="$<TARGET_FILE:vst-host>")
endif()

# Rendering against control changes and meter reads; run under ThreadSanitizer by the test command.
if(TARGET kova_test_module AND TARGET kova_host_render)
  emberline_add_test(kova_host_thread_tests SOURCES host_thread_test.cpp LIBS kova_host_render)
  add_dependencies(kova_host_thread_tests kova_test_module)
  target_compile_definitions(kova_host_thread_tests PRIVATE
    EMBERLINE_KOVA_TEST_MODULE="$<TARGET_FILE:kova_test_module>")
  # An adapter module rendered while the host changes the sample rate.
  if(TARGET adapter_emberlet)
    add_dependencies(kova_host_thread_tests adapter_emberlet)
    target_compile_definitions(kova_host_thread_tests PRIVATE
      EMBERLINE_ADAPTER_MODULE="$<TARGET_FILE:adapter_emberlet>")
  endif()
endif()
