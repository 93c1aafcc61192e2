# Compiles through ccache where it is installed (packages.txt's test group),
# so that the configurations CI builds one after another, and a fresh clone
# after the last build, compile only what changed. ccache hashes the paths
# under the source tree relative to it and leaves the working directory out,
# so that another build tree with the same flags (build/run beside
# build/default) or a clone in another directory finds the same objects; the
# cache is ccache's own, one per user and machine (~/.cache/ccache unless
# CCACHE_DIR says otherwise). A launcher given as plain `ccache` gets the same
# setting; any other launcher is left as it is.
option(ADVECT_COMPILER_CACHE "Compile through ccache, where it is installed" ON)
if(ADVECT_COMPILER_CACHE AND (NOT CMAKE_CXX_COMPILER_LAUNCHER OR CMAKE_CXX_COMPILER_LAUNCHER MATCHES "^([^;]*/)?ccache$"))
    find_program(ADVECT_CCACHE_PROGRAM ccache)
    if(ADVECT_CCACHE_PROGRAM)
        set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env CCACHE_BASEDIR=${PROJECT_SOURCE_DIR} CCACHE_NOHASHDIR=1
            ${ADVECT_CCACHE_PROGRAM})
    endif()
endif()
