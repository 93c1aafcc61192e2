# cmake -DGRID_DUMP=... -DPROGRAM=... -DEXPECTED=... -DWORK_DIR=... [-DSUFFIX=...] -P check_grid_digest.cmake
# SUFFIX keeps the dumps of one case apart where several run at once.
set(dump ${WORK_DIR}/${PROGRAM}${SUFFIX}.grid)
execute_process(COMMAND ${GRID_DUMP} ${PROGRAM} ${dump} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "grid_dump ${PROGRAM} failed: ${status}")
endif()
file(SHA256 ${dump} digest)
file(REMOVE ${dump})
if(NOT digest STREQUAL EXPECTED)
    message(FATAL_ERROR "${PROGRAM}'s grid has digest ${digest}, expected ${EXPECTED}")
endif()
