# add_advection_program(NAME): the program built from NAME/main.cpp on the
# shared frame, installed into bin/, and a step of the `run` target that runs
# it in a directory of its own under results/.
function(add_advection_program name)
    add_executable(${name} main.cpp)
    target_link_libraries(${name} PRIVATE advect_common)
    install(TARGETS ${name})

    set(result_dir ${PROJECT_BINARY_DIR}/results/${name})
    add_custom_target(run_${name}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${result_dir}
        COMMAND ${CMAKE_COMMAND} -E chdir ${result_dir} $<TARGET_FILE:${name}>
        COMMAND ${CMAKE_COMMAND} -E echo "${name} wrote ${result_dir}/output.csv"
        DEPENDS ${name}
        USES_TERMINAL
        VERBATIM)
    if(NOT TARGET run)
        add_custom_target(run)
    endif()
    add_dependencies(run run_${name})
endfunction()
