cmake_minimum_required(VERSION 3.25)
# vorn-desktop.exe under Wine, with standard error redirected: the platform
# has no web view backend, so start-up fails with the runtime's text, one
# line on standard error, nothing on standard output, and exit code 101.
#   cmake -DPROGRAM=<vorn-desktop.exe> -DEMULATOR=<emulator;list> -P exit_code_test.cmake
set(expected "error while running the vorn application: the web engine environment cannot be created: this build has no WebView2 backend\n")
foreach(args "" "--hidden" "--hidden;x;한국어")
  execute_process(COMMAND ${EMULATOR} ${PROGRAM} ${args}
                  OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE code)
  if(NOT code EQUAL 101)
    message(FATAL_ERROR "arguments [${args}]: exit code ${code}, expected 101; standard error [${errors}]")
  endif()
  if(NOT errors STREQUAL expected)
    message(FATAL_ERROR "arguments [${args}]: standard error [${errors}], expected [${expected}]")
  endif()
  if(NOT output STREQUAL "")
    message(FATAL_ERROR "arguments [${args}]: standard output [${output}]")
  endif()
endforeach()
