# The level of _FORTIFY_SOURCE for an optimised build: 2, the level every
# supported C library has, unless the flags given (CMAKE_CXX_FLAGS and those
# of the build type, as CXXFLAGS fills them) or the compiler's own defaults
# already ask for a higher one, which is kept: a build never lowers the
# checks its builder asked for.
include(CheckCXXSourceCompiles)

function(zentrocalc_fortify_level result)
  set(level 2)
  string(TOUPPER "${CMAKE_BUILD_TYPE}" build_type)
  string(REGEX MATCHALL "-D_FORTIFY_SOURCE=[0-9]+" given
    "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${build_type}}")
  if(given)
    # The last one given is the one the compiler takes.
    list(GET given -1 last)
    string(REGEX REPLACE ".*=" "" given_level "${last}")
    if(given_level GREATER level)
      set(level ${given_level})
    endif()
  endif()
  # A compiler may define a level of its own in optimised builds.
  set(CMAKE_REQUIRED_FLAGS -O2)
  set(CMAKE_REQUIRED_QUIET ON)
  check_cxx_source_compiles("
    #if !defined(_FORTIFY_SOURCE) || _FORTIFY_SOURCE < 3
    #error no level of 3 or more
    #endif
    int main() { return 0; }" ZENTROCALC_COMPILER_FORTIFIES_AT_3)
  if(ZENTROCALC_COMPILER_FORTIFIES_AT_3 AND level LESS 3)
    set(level 3)
  endif()
  set(${result} ${level} PARENT_SCOPE)
endfunction()
