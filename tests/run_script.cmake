# Runs one script test: -DMOXEL=<program> -DSCRIPT=<path/NAME.tcl> [-DACTUAL=<file>] [-DTIMEOUT=<s>].
# NAME.out holds the expected standard output, NAME.code the exit code (0 when absent),
# NAME.args the script's arguments (one per line), NAME.in its standard input. On a mismatch the
# output is kept in ACTUAL (the build folder gives one; NAME.actual beside the script otherwise).
#
# Scratch files: the script runs in its own folder (relative `source` and argv0 keep working), and
# a script that writes files writes them under $env(MOXEL_TEST_TMP): a fresh folder made for this
# run alone (mkdtemp under $TMPDIR, else /tmp) and removed afterwards, whether the test passed or
# not. Never write to a fixed path or beside the script.
string(REGEX REPLACE "\\.tcl$" "" base "${SCRIPT}")
# -DTIMEOUT=<seconds> for a script that works at full size (50 otherwise).
set(timeout 50)
if(TIMEOUT)
  set(timeout ${TIMEOUT})
endif()
# -DNEEDS_MEMORY_MB=<n> for a script that holds gigabytes: on a machine with less memory free it
# is skipped (the test's SKIP_REGULAR_EXPRESSION matches the line below) rather than run out.
if(NEEDS_MEMORY_MB AND EXISTS /proc/meminfo)
  file(STRINGS /proc/meminfo available REGEX "^MemAvailable:")
  string(REGEX MATCH "[0-9]+" available_kb "${available}")
  if(available_kb AND available_kb LESS_EQUAL 0${NEEDS_MEMORY_MB}000)
    message("SKIPPED: needs ${NEEDS_MEMORY_MB} MB of free memory, ${available_kb} kB free")
    return()
  endif()
endif()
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

set(tmp_root "$ENV{TMPDIR}")
if(tmp_root STREQUAL "")
  set(tmp_root /tmp)
endif()
execute_process(COMMAND mktemp -d "${tmp_root}/moxel-script-XXXXXX"
                OUTPUT_VARIABLE scratch OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE made)
if(NOT made EQUAL 0 OR NOT IS_DIRECTORY "${scratch}")
  message(FATAL_ERROR "cannot make a scratch folder under ${tmp_root}")
endif()
set(ENV{MOXEL_TEST_TMP} "${scratch}")

execute_process(COMMAND "${MOXEL}" "${file}" ${args}
                WORKING_DIRECTORY "${dir}"
                ${input_opt}
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE code
                TIMEOUT ${timeout})

# Read-only files and folders a script made must not stop the removal.
execute_process(COMMAND chmod -R u+rwX "${scratch}")
file(REMOVE_RECURSE "${scratch}")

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
if(ACTUAL AND EXISTS "${ACTUAL}")
  file(REMOVE "${ACTUAL}")  # from an earlier failing run
endif()
if(NOT "${code}" STREQUAL "${want_code}")
  message("exit code: got '${code}', want '${want_code}'")
  set(failed TRUE)
endif()
if(NOT "${out}" STREQUAL "${want_out}")
  if(NOT ACTUAL)
    set(ACTUAL "${base}.actual")
  endif()
  file(WRITE "${ACTUAL}" "${out}")
  message("standard output differs from ${base}.out (got it in ${ACTUAL}):\n${out}")
  set(failed TRUE)
endif()
if(failed)
  message(FATAL_ERROR "stderr:\n${err}")
endif()
