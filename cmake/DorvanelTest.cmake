# Registers one Qt Test executable with CTest. Tests run offscreen, with a fixed
# locale and their own settings and program folders (see tests/support).
# A test named tst_desktop_* needs a real X server with a window manager (the one
# DISPLAY names; scripts/test.sh starts one): it runs alone, labelled "desktop",
# and counts as skipped where there is no display.
# In the sanitized build a finding ends the test (and the programs it starts) with a
# failure, and the slower tests get more time.
# A test's time limit holds the slowest test on a busy machine (the file upkeep test,
# syncing many files, takes minutes there) with room for the minute-long waits of
# tests/support/TestWait.h; it only ends a test that hangs.
set(DORVANEL_TEST_ENV LANG=C.UTF-8 LC_ALL=C.UTF-8)
set(DORVANEL_TEST_TIMEOUT 600)
if(DORVANEL_SANITIZE)
    # A smaller quarantine of freed memory than the default 256 MB: the encryption
    # library allocates on every round of a key's derivation, and the tests open many
    # encrypted files; freed blocks are still held long enough to catch a use after free.
    list(APPEND DORVANEL_TEST_ENV ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:quarantine_size_mb=32
        UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
        LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0)
    set(DORVANEL_TEST_TIMEOUT 1200)
endif()

function(dorvanel_add_test source)
    get_filename_component(name "${source}" NAME_WE)
    add_executable(${name} "${source}")
    target_link_libraries(${name} PRIVATE dorvanel_testsupport dorvanel_ui dorvanel_core Qt6::Test)
    add_test(NAME ${name} COMMAND ${name})
    if(name MATCHES "^tst_desktop_")
        set_tests_properties(${name} PROPERTIES
            ENVIRONMENT "QT_QPA_PLATFORM=xcb;${DORVANEL_TEST_ENV}"
            LABELS desktop RUN_SERIAL TRUE SKIP_RETURN_CODE 77
            TIMEOUT ${DORVANEL_TEST_TIMEOUT})
    else()
        set_tests_properties(${name} PROPERTIES
            ENVIRONMENT "QT_QPA_PLATFORM=offscreen;${DORVANEL_TEST_ENV}"
            TIMEOUT ${DORVANEL_TEST_TIMEOUT})
    endif()
endfunction()
