# Registers one Qt Test executable with CTest. Tests run offscreen, with a fixed
# locale and their own settings and program folders (see tests/support).
function(dorvanel_add_test source)
    get_filename_component(name "${source}" NAME_WE)
    add_executable(${name} "${source}")
    target_link_libraries(${name} PRIVATE dorvanel_testsupport dorvanel_ui dorvanel_core Qt6::Test)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LANG=C.UTF-8;LC_ALL=C.UTF-8"
        TIMEOUT 300)
endfunction()
