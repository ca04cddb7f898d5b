# SPDX-License-Identifier: MIT
# Every C++ file of the tree as .clang-format lays it out: clang-format --dry-run -Werror over
# the sources of every top folder but the build folders (build*, or with a CMakeCache.txt).
#   cmake -DROOT=<source folder> -DCLANG_FORMAT=<program> -P tests/style/format.cmake
cmake_minimum_required(VERSION 3.25)

file(GLOB top LIST_DIRECTORIES true RELATIVE ${ROOT} ${ROOT}/*)
set(files)
foreach(dir IN LISTS top)
    if(IS_DIRECTORY ${ROOT}/${dir} AND NOT EXISTS ${ROOT}/${dir}/CMakeCache.txt
       AND NOT dir MATCHES "^\\." AND NOT dir MATCHES "^build")
        file(GLOB_RECURSE found ${ROOT}/${dir}/*.cpp ${ROOT}/${dir}/*.h)
        list(APPEND files ${found})
    endif()
endforeach()
list(SORT files)
execute_process(COMMAND ${CLANG_FORMAT} --dry-run -Werror ${files}
    RESULT_VARIABLE result ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
    string(REGEX MATCHALL "[^\n]*: error: [^\n]*" lines "${errors}")
    list(JOIN lines "\n" text)
    message(FATAL_ERROR "not as .clang-format lays it out (run clang-format -i on these files):\n${text}")
endif()
list(LENGTH files n)
message(STATUS "${n} files as .clang-format lays them out")
