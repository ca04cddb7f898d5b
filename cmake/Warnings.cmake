# SPDX-License-Identifier: MIT
# Every target of ours gets the same warnings; CI turns them into errors.
add_library(kt26_warnings INTERFACE)
target_compile_options(kt26_warnings INTERFACE -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion -Wold-style-cast)
if(KT26_WERROR)
    target_compile_options(kt26_warnings INTERFACE -Werror)
endif()

if(KT26_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
endif()

# kt26_add_test(NAME name SOURCES ... LIBS ...): one QtTest program, registered with CTest.
function(kt26_add_test)
    cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
    if(T_NAME IN_LIST KT26_LINUX_ONLY_TESTS) # tests/CMakeLists.txt says why
        return()
    endif()
    add_executable(${T_NAME} ${T_SOURCES})
    target_include_directories(${T_NAME} PRIVATE ${PROJECT_SOURCE_DIR}) # tests/ and testing/
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} Qt6::Test kt26_warnings)
    set_target_properties(${T_NAME} PROPERTIES AUTOMOC ON)
    add_test(NAME ${T_NAME} COMMAND ${T_NAME})
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 120)
    endif()
    set_tests_properties(${T_NAME} PROPERTIES TIMEOUT ${T_TIMEOUT}
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;XDG_CONFIG_HOME=${CMAKE_BINARY_DIR}/test-config/${T_NAME};XDG_DATA_HOME=${CMAKE_BINARY_DIR}/test-data/${T_NAME}")
    if(T_LABELS)
        set_tests_properties(${T_NAME} PROPERTIES LABELS "${T_LABELS}")
    endif()
endfunction()
