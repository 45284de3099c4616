# One warning set for every target of the project; third-party headers come in as system includes.
set(ORBITRAX_WARNINGS -Wall -Wextra -Wpedantic -Wconversion -Wshadow -Wnon-virtual-dtor
    -Wold-style-cast -Wcast-align -Wdouble-promotion -Wformat=2)
if(ORBITRAX_WERROR)
    list(APPEND ORBITRAX_WARNINGS -Werror)
endif()

# orbitrax_library(NAME SOURCES... [DEPS ...]) makes orbitrax_NAME with the project's warnings.
function(orbitrax_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
    add_library(orbitrax_${name} STATIC ${ARG_SOURCES})
    target_compile_options(orbitrax_${name} PRIVATE ${ORBITRAX_WARNINGS})
    target_link_libraries(orbitrax_${name} PUBLIC ${ARG_DEPS})
endfunction()

# orbitrax_test(NAME SOURCES... DEPS ... [ENV ...] [LABELS ...]) makes one GoogleTest executable and
# registers it with CTest. A test that links the Qt host is labelled "gui" on its own, so that
# `ctest -LE "gui|slow"` runs the tests that need no desktop at all.
function(orbitrax_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;ENV;LABELS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_compile_options(${name} PRIVATE ${ORBITRAX_WARNINGS})
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main)
    add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
    set(labels ${ARG_LABELS})
    foreach(dep ${ARG_DEPS})
        if(dep MATCHES "^(orbitrax_qt|orbitrax_app|orbitrax_dialogs|orbitrax_viewer_test_support|Qt6::.*)$")
            list(APPEND labels gui)
        endif()
    endforeach()
    list(REMOVE_DUPLICATES labels)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;${ARG_ENV}")
    if(labels)
        set_tests_properties(${name} PROPERTIES LABELS "${labels}")
    endif()
endfunction()
