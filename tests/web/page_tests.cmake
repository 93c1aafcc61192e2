# The page's tests: the page built with emscripten into web/ of this build
# tree (the web preset's configuration, as an external project, since it
# needs its own compiler), then opened from disk in headless Chromium, and
# the lab's digest cases run by node on the WebAssembly build. Each test
# skips with the reason where emscripten, node or Chromium is missing, and
# fails there in CI.
option(ADVECT_WEB_TESTS "Build the page with emscripten and test it in headless Chromium" OFF)
if(NOT ADVECT_WEB_TESTS OR NOT TARGET advect_lab)
    return()
endif()
find_program(EMCC_PROGRAM emcc)
find_program(NODE_PROGRAM node)
find_program(NPM_PROGRAM npm)
find_program(CHROMIUM_PROGRAM NAMES chromium chromium-browser)
set(page_build ${PROJECT_BINARY_DIR}/web)
set(page_missing "")
if(NOT EMCC_PROGRAM)
    set(page_missing "emscripten is not installed (Debian: apt-get install emscripten): the page is not built")
elseif(NOT NODE_PROGRAM OR NOT NPM_PROGRAM)
    set(page_missing "node or npm is not installed (Debian: apt-get install nodejs npm): the page is not built")
else()
    include(ExternalProject)
    # The page's build keeps its WebAssembly libraries where this build was
    # told to, or else where the web preset keeps them, once a machine.
    set(page_wasm_libraries "")
    if(DEFINED ADVECT_WASM_LIBRARIES)
        set(page_wasm_libraries -DADVECT_WASM_LIBRARIES=${ADVECT_WASM_LIBRARIES})
    endif()
    ExternalProject_Add(advect_lab_page_build
        SOURCE_DIR ${PROJECT_SOURCE_DIR}
        BINARY_DIR ${page_build}
        CONFIGURE_COMMAND ${CMAKE_COMMAND} -S ${PROJECT_SOURCE_DIR} -B ${page_build} --preset web ${page_wasm_libraries}
        BUILD_COMMAND ${CMAKE_COMMAND} --build ${page_build} --target advect_lab_page lab_dump
        INSTALL_COMMAND ""
        BUILD_ALWAYS ON
        USES_TERMINAL_CONFIGURE ON
        USES_TERMINAL_BUILD ON)
endif()

# Whether a screenshot shows what the README's does, tolerant of another
# browser's drawing of text (screenshot_compare.cpp says how far).
add_executable(screenshot_compare ${CMAKE_CURRENT_LIST_DIR}/screenshot_compare.cpp)
target_link_libraries(screenshot_compare PRIVATE PkgConfig::libpng advect_warnings)

set(page_test_environment
    "SCREENSHOT_COMPARE=$<TARGET_FILE:screenshot_compare>" "PAGE_DIR=${page_build}" "PAGE_MISSING=${page_missing}" "CHROMIUM=${CHROMIUM_PROGRAM}"
    "ADVECT_LAB=$<TARGET_FILE:advect_lab>" "NODE_PATH=${page_build}/web/npm/node_modules"
    "EXPERIMENTS=${PROJECT_SOURCE_DIR}/docs/experiments.md" ${figure_drawing_environment})

set(page_test_script ${CMAKE_CURRENT_LIST_DIR}/page_test.sh)
function(add_page_test name)
    add_test(NAME "${name}" COMMAND bash ${page_test_script} ${ARGN})
    set_tests_properties("${name}" PROPERTIES LABELS page SKIP_RETURN_CODE 77 ENVIRONMENT "${page_test_environment}" TIMEOUT 300)
endfunction()

add_page_test("the page opens from disk with no notice, no console error, a label on every control and every scheme run"
    opens-labelled)
add_page_test("the page opens each of a table of links cold with its values, schemes, time and CSV, or refuses it in advect_lab's words with no CSV"
    links)
add_page_test("the page shows markup typed into a link or a field as text and runs none of it" markup-as-text)
add_page_test("the page's c slider moved to 0.8 with FTCS shows advect_lab's warning and |G| above 1" slider-warning)
add_page_test("the page's c slider dragged by the mouse marches each c to the time on screen and redraws |G| in its chart"
    drag-courant)
add_page_test("the page's Play button and P key advance the time and move the curves" plays)
add_page_test("the page's Step of 2147483647 steps pressed twice ends at level N with advect_lab compare's last rows and divergence time"
    step-past-T)
add_page_test("the page shows long work's share done and time left with a Cancel that stops it, answers meanwhile, and drops it for a new experiment"
    long-work)
add_page_test("the page shows a bad expression's and a typed c's message as advect_lab gives it and runs nothing" bad-expression)
add_page_test("the page's run to T and its Download CSV give advect_lab compare's comparison.csv to the byte for three experiments"
    same-csv)
add_page_test("the page in a browser without WebAssembly SIMD loads the build without it and gives advect_lab compare's comparison.csv"
    without-simd)
add_page_test("the page takes a link's experiment into its controls and URL and refuses a bad value" round-trip)
add_page_test("the page takes or refuses each option's value at both ends of its range as advect_lab does, in its words"
    option-ends)
add_page_test("the page marks a curve that leaves the plot with its value, hides it from the keyboard legend, and shows it on the log scale and in panels"
    off-the-plot)
add_page_test("the page's next output time, time scrubber, u(x) CSV and PNG give advect_lab's profile data and note at that time"
    time-controls)
add_page_test("the page gives each scheme its stable range of c and advect_lab's warnings beyond it" stable-ranges)
add_page_test("the page keeps the plot and the c slider on screen at 1280x800 and 390x844, scrolls only its table sideways and clears an empty choice"
    layout)
add_page_test("the page keeps its warnings' box one height and the held c slider in place, and marks each chosen scheme's stability edge on a track past the farthest"
    fixed-under-pointer)
add_page_test("the page opens half way to T with the schemes apart and a drag of c moving every curve, and an experiment to try opens at its point with its note above the plot"
    opens-moving)
add_page_test("the page draws every curve at 3:1 or more on white with a line of its own, a legend under every plot dashed as drawn, FTCS's error marked, and a PNG with a wrapped title and dashed legend"
    lines-apart)
add_page_test("the page enables its buttons once the run is on screen, keeps a Download CSV across a change of J, and refuses an empty own expression in words"
    every-action-answered)
add_page_test("the page's status column says growing, bounded or diverged from the run's numbers, as advect_lab compare's table does"
    status-from-numbers)
add_page_test("the page plays in slow motion a step every few frames and faster several steps a frame, steps back, and opens its defaults again"
    pace)
add_page_test("the page's experiments to try are the guide's own examples and open by a click" experiments)
add_page_test("the page's screenshot shows every chosen scheme's curve" screenshot)
add_page_test("the README's screenshots' comparison passes text drawn otherwise and fails on a panel missing, a control moved, five schemes of six or another layout"
    screenshot-comparison)

# The README's two browser screenshots, of the page this build makes and of
# the report advect_lab writes: the docs target takes them into docs/ with
# the figures, and a test fails when they are no longer what the build shows.
set(screenshot_arguments -DLAB=$<TARGET_FILE:advect_lab> -DNODE=${NODE_PROGRAM} -DCHROMIUM=${CHROMIUM_PROGRAM}
    -DPAGE_DIR=${page_build} -DNODE_PATH=${page_build}/web/npm/node_modules
    -DSCRIPT=${PROJECT_SOURCE_DIR}/web/screenshots.cjs -DDOCS=${PROJECT_SOURCE_DIR}/docs
    -DCOMPARE=$<TARGET_FILE:screenshot_compare>)
if(TARGET advect_lab_page_build AND TARGET docs)
    add_custom_target(docs_screenshots
        COMMAND ${CMAKE_COMMAND} ${screenshot_arguments} -DWORK=${PROJECT_BINARY_DIR}/docs_screenshots
            -P ${PROJECT_SOURCE_DIR}/cmake/take_screenshots.cmake
        DEPENDS advect_lab advect_lab_page_build
        COMMENT "Taking the README's screenshots of the page and the report into docs/"
        VERBATIM)
    add_dependencies(docs docs_screenshots)
endif()
add_test(NAME "the README's screenshots in docs/ are what the page and the report show today"
    COMMAND ${CMAKE_COMMAND} ${screenshot_arguments} -DWORK=${CMAKE_CURRENT_BINARY_DIR}/screenshots_check -DCHECK=ON
        -P ${PROJECT_SOURCE_DIR}/cmake/take_screenshots.cmake)
set_tests_properties("the README's screenshots in docs/ are what the page and the report show today" PROPERTIES
    LABELS "docs;page" SKIP_REGULAR_EXPRESSION "skipped: " TIMEOUT 300 ENVIRONMENT ${figure_drawing_environment})
