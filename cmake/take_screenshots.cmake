# cmake -DLAB=advect_lab -DNODE=node -DCHROMIUM=chromium -DPAGE_DIR=DIR
#       -DNODE_PATH=DIR -DSCRIPT=web/screenshots.cjs -DWORK=DIR -DDOCS=docs
#       [-DCHECK=ON -DCOMPARE=screenshot_compare] -P take_screenshots.cmake
#
# Takes the README's two browser screenshots in headless Chromium, the page
# the build made in PAGE_DIR and the report advect_lab writes, in WORK, and
# puts them in DOCS; with CHECK, compares them with those in DOCS instead and
# fails naming each one that shows something else: the comparison
# (screenshot_compare) lets pass the same text drawn otherwise (its glyphs'
# grey levels and places a pixel or two apart, as another Chromium draws
# them) and nothing that moves, adds or takes away a panel, a control or a
# curve. Where Chromium or the page is missing
# it says so and takes none (and fails in CI, which has them).
set(missing "")
if(NOT CHROMIUM OR NOT EXISTS "${CHROMIUM}")
    set(missing "chromium is not installed (Debian: apt-get install chromium)")
elseif(NOT EXISTS "${PAGE_DIR}/advect_lab.html")
    set(missing "the page was not built in ${PAGE_DIR}")
endif()
if(missing)
    if("$ENV{CI}" STREQUAL "true")
        message(FATAL_ERROR "${missing}, and CI takes the screenshots")
    endif()
    message(STATUS "skipped: ${missing}")
    return()
endif()
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/shots)
# The report names its directory, so it is always "results".
execute_process(COMMAND ${LAB} report --results-dir ${WORK}/results
    RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "advect_lab report failed (${status}): ${errors}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E env NODE_PATH=${NODE_PATH}
    ${NODE} ${SCRIPT} ${PAGE_DIR} ${WORK}/results/index.html ${WORK}/shots ${CHROMIUM}
    RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "the screenshots failed (${status}): ${errors}")
endif()
set(stale "")
foreach(name advect_lab_page.png report.png)
    if(CHECK)
        execute_process(COMMAND ${COMPARE} ${DOCS}/${name} ${WORK}/shots/${name}
            RESULT_VARIABLE differs OUTPUT_VARIABLE verdict)
        if(NOT differs EQUAL 0)
            list(APPEND stale "${name}: ${verdict}")
        endif()
    else()
        file(COPY_FILE ${WORK}/shots/${name} ${DOCS}/${name})
    endif()
endforeach()
if(stale)
    message(FATAL_ERROR "docs/ does not show what the build shows: ${stale} (taken in ${WORK}/shots); "
        "run the docs target (cmake --build BUILD --target docs)")
endif()
