# Our own code builds with a strict warning set. The project's scripts and CI make warnings errors
# (-DTINDARELS_WERROR=ON); a plain configure does not, so a compiler's false positive (GCC 12's
# -Wrestrict inside <string> at -O3) cannot stop a user's or a packager's build.
option(TINDARELS_WERROR "Treat warnings as errors" OFF)

# Call on every target we write.
function(tindarels_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual
    -Wcast-qual -Wformat=2 -Wimplicit-fallthrough)
  # The fuzz build is the one clang build: its findings in the game's code are shown but do not
  # stop the fuzzers (the gcc builds hold the line there); the fuzz targets keep them as errors.
  if(TINDARELS_WERROR AND (NOT TINDARELS_FUZZ OR target MATCHES "_fuzz$"))
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# A library made of every source below DIR (recursively), with src/ as the
# include root, so that a new file needs no edit of any CMakeLists.txt.
function(tindarels_library name)
  cmake_parse_arguments(ARG "" "" "DIRS;EXCLUDE;LINK" ${ARGN})
  set(sources)
  foreach(dir IN LISTS ARG_DIRS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${dir}/*.cpp)
    list(APPEND sources ${found})
  endforeach()
  foreach(ex IN LISTS ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${ex}")
  endforeach()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_LINK})
  tindarels_warnings(${name})
endfunction()
