# SPDX-License-Identifier: Apache-2.0
# cmake -DBUILD_DIR=... -DCONFIG=... -DPROBE=... -DLAYER=... -DHEADER=... -P BuildMustStopAtInclude.cmake
# Builds PROBE_allowed, which must succeed, then PROBE_forbidden, which must fail because HEADER
# cannot be found from LAYER.
function(build_probe target result output)
  execute_process(COMMAND "${CMAKE_COMMAND}" --build "${BUILD_DIR}" --config "${CONFIG}" --target ${target}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  set(${result} "${status}" PARENT_SCOPE)
  set(${output} "${out}" PARENT_SCOPE)
endfunction()

build_probe(${PROBE}_allowed status out)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${LAYER}: the include it may make does not build, so the check proves nothing:\n${out}")
endif()

build_probe(${PROBE}_forbidden status out)
if(status EQUAL 0)
  message(FATAL_ERROR "${LAYER} can include ${HEADER}, which is outside the layers it links")
endif()
string(FIND "${out}" "${HEADER}: No such file or directory" at)
if(at EQUAL -1)
  message(FATAL_ERROR "${LAYER}: the build failed, but not at the include of ${HEADER}:\n${out}")
endif()
message(STATUS "${LAYER} cannot include ${HEADER}, as it should be")
