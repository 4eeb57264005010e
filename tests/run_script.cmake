# Runs one script test: -DMOXEL=<program> -DSCRIPT=<path/NAME.tcl>.
# NAME.out holds the expected standard output, NAME.code the exit code (0 when absent),
# NAME.args the script's arguments (one per line), NAME.in its standard input.
string(REGEX REPLACE "\\.tcl$" "" base "${SCRIPT}")
get_filename_component(dir "${SCRIPT}" DIRECTORY)
get_filename_component(file "${SCRIPT}" NAME)

set(args)
if(EXISTS "${base}.args")
  file(STRINGS "${base}.args" args)
endif()
set(input_opt)
if(EXISTS "${base}.in")
  set(input_opt INPUT_FILE "${base}.in")
else()
  set(input_opt INPUT_FILE /dev/null)
endif()

execute_process(COMMAND "${MOXEL}" "${file}" ${args}
                WORKING_DIRECTORY "${dir}"
                ${input_opt}
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE code
                TIMEOUT 50)

set(want_code 0)
if(EXISTS "${base}.code")
  file(READ "${base}.code" want_code)
  string(STRIP "${want_code}" want_code)
endif()
set(want_out "")
if(EXISTS "${base}.out")
  file(READ "${base}.out" want_out)
endif()

set(failed FALSE)
if(NOT "${code}" STREQUAL "${want_code}")
  message("exit code: got '${code}', want '${want_code}'")
  set(failed TRUE)
endif()
if(NOT "${out}" STREQUAL "${want_out}")
  file(WRITE "${base}.actual" "${out}")
  message("standard output differs from ${base}.out (got it in ${base}.actual):\n${out}")
  set(failed TRUE)
endif()
if(failed)
  message(FATAL_ERROR "stderr:\n${err}")
endif()
