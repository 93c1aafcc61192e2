# cmake -DLAB=advect_lab -DWORK=DIR -DDOCS=docs [-DCHECK=ON] -P redraw_docs.cmake
#
# Draws the README's figures with the lab, in WORK, and puts them in DOCS; with
# CHECK, compares them with those in DOCS instead and fails naming each one
# that differs, so that the README never shows figures the build no longer
# draws. Each figure is the lab's own file of one subcommand's defaults.
find_program(GNUPLOT gnuplot)
if(NOT GNUPLOT)
    message(STATUS "gnuplot is not installed: the figures cannot be drawn")
    return()
endif()
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
# docs/NAME from SUBCOMMAND's figures/FILE
set(figures
    "programs_at_t0.8.png|programs|panels.png"
    "compare_panels.png|compare|panels.png"
    "stability_diagram.png|stability|stability_diagram.png"
    "dispersion.png|stability|dispersion.png"
    "convergence.png|convergence|convergence.png")
foreach(command programs compare stability convergence)
    execute_process(COMMAND ${LAB} ${command} --results-dir ${WORK}/${command}
        RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE errors)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "advect_lab ${command} failed (${status}): ${errors}")
    endif()
endforeach()
set(stale "")
foreach(entry IN LISTS figures)
    string(REPLACE "|" ";" parts "${entry}")
    list(GET parts 0 name)
    list(GET parts 1 command)
    list(GET parts 2 file)
    set(drawn ${WORK}/${command}/figures/${file})
    if(CHECK)
        execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${drawn} ${DOCS}/${name} RESULT_VARIABLE differs)
        if(NOT differs EQUAL 0)
            list(APPEND stale ${name})
        endif()
    else()
        file(COPY_FILE ${drawn} ${DOCS}/${name})
    endif()
endforeach()
if(stale)
    message(FATAL_ERROR "docs/ is not what the build draws: ${stale}; run the docs target (cmake --build BUILD --target docs)")
endif()
