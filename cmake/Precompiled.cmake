# Precompiled Qt headers: compiling dominates a build, and most of each
# source's time goes into the same Qt headers. Libraries get a header of
# their own kind; the test programs of a folder share one, built once by an
# anchor target whose compile definitions are a subset of every test's (GCC
# takes a precompiled header only when those it was built with are defined
# again).
# Off for other compilers, which are stricter about definitions.
option(TRELLIM_PCH "Precompile the common Qt headers (GCC)" ON)
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(TRELLIM_PCH OFF)
endif()

set(TRELLIM_PCH_DIR ${CMAKE_CURRENT_LIST_DIR}/pch)

# trellim_precompile(target core|widgets)
function(trellim_precompile target kind)
  if(TRELLIM_PCH)
    target_precompile_headers(${target} PRIVATE ${TRELLIM_PCH_DIR}/${kind}.h)
  endif()
endfunction()

# The test programs of one folder share one header: Qt's test library
# defines the folder's source and build paths for each program, so a header
# can serve only the programs of the folder it was built in.
function(trellim_use_test_pch target)
  if(NOT TRELLIM_PCH)
    return()
  endif()
  get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  set(anchor trellim_test_pch_${folder})
  if(NOT TARGET ${anchor})
    add_library(${anchor} STATIC ${TRELLIM_PCH_DIR}/anchor.cpp)
    target_link_libraries(${anchor} PRIVATE Qt6::Core Qt6::Test)
    target_compile_definitions(${anchor} PRIVATE ${TRELLIM_TEST_DEFINITIONS})
    target_precompile_headers(${anchor} PRIVATE ${TRELLIM_PCH_DIR}/tests.h)
  endif()
  target_precompile_headers(${target} REUSE_FROM ${anchor})
endfunction()
