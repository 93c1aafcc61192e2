# GMP, MPFR, muparser and GSL for WebAssembly, built from Debian's source
# packages (web/build_wasm_libraries.sh) when the build is configured, and
# found by the lab like any library; and the one-thread form of the lab's
# parallel loops.
#
# They are built once a machine, outside every clone and build tree, under
# ~/.cache/advect_lab/wasm_libraries (XDG_CACHE_HOME if set), in a directory
# named for what goes into them: emscripten's Debian version and each
# library's Debian source version, the one this machine has installed for its
# native build. A change of any of them builds them again, in a directory of
# its own; where dpkg cannot say (no Debian packages), they are built inside
# the build tree, as before.
set(wasm_library_packages emscripten libgmp-dev libmpfr-dev libmuparser-dev libgsl-dev)
execute_process(
    COMMAND dpkg-query -W "-f=\${source:Package}=\${source:Version}\n" ${wasm_library_packages}
    OUTPUT_VARIABLE wasm_library_sources OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE wasm_library_query_status ERROR_QUIET)
string(REPLACE "\n" ";" wasm_library_sources "${wasm_library_sources}")
list(LENGTH wasm_library_sources wasm_library_source_count)
list(LENGTH wasm_library_packages wasm_library_package_count)
if(wasm_library_query_status EQUAL 0 AND wasm_library_source_count EQUAL wasm_library_package_count
   AND NOT wasm_library_sources MATCHES "=(;|$)")
    # The directory's name: source-version pairs, without the epochs (which
    # cannot differ where the versions after them agree), joined by "_",
    # which neither a package's name nor a version has.
    string(REGEX REPLACE "=([0-9]+:)?" "-" wasm_library_key "${wasm_library_sources}")
    string(REPLACE ";" "_" wasm_library_key "${wasm_library_key}")
    if(DEFINED ENV{XDG_CACHE_HOME} AND IS_ABSOLUTE "$ENV{XDG_CACHE_HOME}")
        set(wasm_library_cache "$ENV{XDG_CACHE_HOME}")
    else()
        set(wasm_library_cache "$ENV{HOME}/.cache")
    endif()
    set(wasm_library_default ${wasm_library_cache}/advect_lab/wasm_libraries/${wasm_library_key})
    # The libraries' sources at the versions named (emscripten is not one).
    list(FILTER wasm_library_sources EXCLUDE REGEX "^emscripten=")
else()
    set(wasm_library_default ${PROJECT_BINARY_DIR}/wasm_libraries)
    set(wasm_library_sources "")
endif()
set(ADVECT_WASM_LIBRARIES ${wasm_library_default} CACHE PATH
    "Where GMP, MPFR, muparser and GSL for WebAssembly are built and kept")
# The script builds only what the prefix lacks, and returns at once when it
# lacks nothing; two configures at once on one machine build them once.
if(NOT EXISTS ${ADVECT_WASM_LIBRARIES}/prefix/.built-from)
    message(STATUS "Building GMP, MPFR, muparser and GSL for WebAssembly in ${ADVECT_WASM_LIBRARIES} (minutes, once)")
endif()
file(MAKE_DIRECTORY ${ADVECT_WASM_LIBRARIES})
file(LOCK ${ADVECT_WASM_LIBRARIES}/.lock TIMEOUT 3600 RESULT_VARIABLE wasm_libraries_lock)
if(NOT wasm_libraries_lock EQUAL 0)
    message(FATAL_ERROR "${ADVECT_WASM_LIBRARIES}/.lock: ${wasm_libraries_lock}")
endif()
execute_process(
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/build_wasm_libraries.sh ${ADVECT_WASM_LIBRARIES}/work
        ${ADVECT_WASM_LIBRARIES}/prefix ${wasm_library_sources}
    RESULT_VARIABLE wasm_libraries_status)
file(LOCK ${ADVECT_WASM_LIBRARIES}/.lock RELEASE)
if(NOT wasm_libraries_status EQUAL 0)
    message(FATAL_ERROR "The libraries could not be built for WebAssembly (status ${wasm_libraries_status}); "
                        "the logs are under ${ADVECT_WASM_LIBRARIES}/work/sources")
endif()
list(APPEND CMAKE_FIND_ROOT_PATH ${ADVECT_WASM_LIBRARIES}/prefix)

# MPFR and GSL as the lab asks for them (advect_require finds the targets
# there), with GMP and GSL's CBLAS under them, all static; muparser's own
# CMake package is found in the prefix.
set(wasm_prefix ${ADVECT_WASM_LIBRARIES}/prefix)
add_library(PkgConfig::mpfr STATIC IMPORTED GLOBAL)
set_target_properties(PkgConfig::mpfr PROPERTIES
    IMPORTED_LOCATION ${wasm_prefix}/lib/libmpfr.a
    INTERFACE_INCLUDE_DIRECTORIES ${wasm_prefix}/include
    INTERFACE_LINK_LIBRARIES ${wasm_prefix}/lib/libgmp.a)
add_library(PkgConfig::gsl STATIC IMPORTED GLOBAL)
set_target_properties(PkgConfig::gsl PROPERTIES
    IMPORTED_LOCATION ${wasm_prefix}/lib/libgsl.a
    INTERFACE_INCLUDE_DIRECTORIES ${wasm_prefix}/include
    INTERFACE_LINK_LIBRARIES ${wasm_prefix}/lib/libgslcblas.a)

add_library(advect_one_thread INTERFACE)
target_include_directories(advect_one_thread INTERFACE ${CMAKE_CURRENT_LIST_DIR}/one_thread)

# emcc's JavaScript passes need Debian's node modules (acorn) when it links,
# whoever runs the build.
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)
