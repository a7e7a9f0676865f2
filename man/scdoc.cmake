# SPDX-License-Identifier: Apache-2.0
# Runs scdoc on one page: cmake -DSCDOC=... -DINPUT=x.1.scd -DOUTPUT=x.1 -DVERSION=... -P scdoc.cmake
# "@VERSION@" in the source becomes the project's version.
file(READ "${INPUT}" text)
string(REPLACE "@VERSION@" "${VERSION}" text "${text}")
get_filename_component(dir "${OUTPUT}" DIRECTORY)
file(WRITE "${OUTPUT}.scd" "${text}")
execute_process(COMMAND "${SCDOC}" INPUT_FILE "${OUTPUT}.scd" OUTPUT_FILE "${OUTPUT}.tmp"
  RESULT_VARIABLE rc ERROR_VARIABLE err)
file(REMOVE "${OUTPUT}.scd")
if(NOT rc EQUAL 0)
  file(REMOVE "${OUTPUT}.tmp")
  message(FATAL_ERROR "scdoc failed on ${INPUT}: ${err}")
endif()
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
