cmake_minimum_required(VERSION 3.25)
# The toast application id under Wine for copies of print_app_id.exe in
# folders around the development markers.
#   cmake -DPROGRAM=<print_app_id.exe> -DWORK=<folder> -DAPP_ID=<app_identifier>
#         -DEMULATOR=<emulator;list> -P app_id_test.cmake
set(dev_id "{1AC14E77-02E7-4E5D-B744-2EB1AE5198B7}\\WindowsPowerShell\\v1.0\\powershell.exe")
# folder below WORK | the id expected
set(cases
  "target/debug|${dev_id}"
  "target/release|${dev_id}"
  "a/b/target/debug|${dev_id}"
  "target/Debug|${APP_ID}"
  "target/Release|${APP_ID}"
  "target/debug/sub|${APP_ID}"
  "mytarget/debug|${APP_ID}"
  "target/debugx|${APP_ID}"
  "debug|${APP_ID}")

file(REMOVE_RECURSE ${WORK})
set(failures 0)
set(index 0)
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 folder)
  list(GET parts 1 expected)
  math(EXPR index "${index} + 1")
  set(dir ${WORK}/${index}/${folder})
  file(MAKE_DIRECTORY ${dir})
  file(COPY_FILE ${PROGRAM} ${dir}/print_app_id.exe)
  execute_process(COMMAND ${EMULATOR} ${dir}/print_app_id.exe
                  OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE code)
  string(REPLACE "\r" "" output "${output}")
  string(REPLACE "\n" ";" lines "${output}")
  list(LENGTH lines line_count)
  if(NOT code EQUAL 0 OR line_count LESS 2)
    message(SEND_ERROR "${folder}: exit ${code}, output [${output}] [${errors}]")
    math(EXPR failures "${failures} + 1")
    continue()
  endif()
  list(GET lines 0 id)
  list(GET lines 1 path)
  if(NOT id STREQUAL expected)
    message(SEND_ERROR "${folder}: executable ${path}\n  id       ${id}\n  expected ${expected}")
    math(EXPR failures "${failures} + 1")
  else()
    message(STATUS "${path}: ${id}")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK})
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} of the application id cases failed")
endif()
