# gk_add_qt_tests(PREFIX LIBRARY SOURCE...): each named test source beside the calling
# CMakeLists.txt becomes one Qt Test program linked with LIBRARY, run headless with a private home folder
# so that a test run never touches the real one.
function(gk_add_qt_tests prefix library)
  set(test_sources ${ARGN})
  set(test_home ${CMAKE_BINARY_DIR}/test-home)
  file(MAKE_DIRECTORY ${test_home}/run)
  foreach(test_source ${test_sources})
    get_filename_component(test_name ${test_source} NAME_WE)
    set(target ${prefix}_${test_name})
    add_executable(${target} ${test_source})
    target_link_libraries(${target} PRIVATE ${library} Qt6::Test)
    add_test(NAME ${target} COMMAND ${target})
    set_tests_properties(${target} PROPERTIES
      TIMEOUT 300
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;HOME=${test_home};XDG_CONFIG_HOME=${test_home}/.config;XDG_DATA_HOME=${test_home}/.local/share;XDG_STATE_HOME=${test_home}/.local/state;XDG_RUNTIME_DIR=${test_home}/run")
  endforeach()
endfunction()
