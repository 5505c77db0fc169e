# How every library and program of the tool is made, in one place: the
# include root, the warnings and the precompiled header.
#
# trellim_library(<name> CORE|WIDGETS <sources>...)
#   A static library under src/. CORE: no widgets; it also refuses implicit
#   narrowing and sign changes. WIDGETS: the desktop tool's libraries.
# trellim_program(<name> CORE|WIDGETS)
#   The same warnings and header for an executable made with add_executable.
#
# Both kinds get TRELLIM_WARNINGS and QT_NO_CAST_FROM_ASCII (a text from a
# C string says its encoding). The tests keep the compiler's plain -Wall set.

if(MSVC)
  set(TRELLIM_WARNINGS)
  set(TRELLIM_CORE_WARNINGS)
else()
  set(TRELLIM_WARNINGS -Wshadow -Woverloaded-virtual -Wnon-virtual-dtor -Wold-style-cast)
  set(TRELLIM_CORE_WARNINGS -Wconversion -Wsign-conversion)
endif()

function(trellim_program name kind)
  if(NOT kind MATCHES "^(CORE|WIDGETS)$")
    message(FATAL_ERROR "trellim_program(${name}): kind must be CORE or WIDGETS, not ${kind}")
  endif()
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(${name} PRIVATE ${TRELLIM_WARNINGS})
  target_compile_definitions(${name} PRIVATE QT_NO_CAST_FROM_ASCII)
  if(kind STREQUAL "CORE")
    target_compile_options(${name} PRIVATE ${TRELLIM_CORE_WARNINGS})
    trellim_precompile(${name} core)
  else()
    trellim_precompile(${name} widgets)
  endif()
endfunction()

function(trellim_library name kind)
  add_library(${name} STATIC ${ARGN})
  trellim_program(${name} ${kind})
endfunction()
