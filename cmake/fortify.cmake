# The level of _FORTIFY_SOURCE for an optimised build: 2, the level every
# supported C library has, unless the flags given (CMAKE_CXX_FLAGS and those
# of the build type, as CXXFLAGS fills them) or the compiler's own defaults
# already ask for a higher one, which is kept: a build never lowers the
# checks its builder asked for. Worked out again at every configure, so that
# changed flags are taken into account.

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
  # A compiler may define a level of its own in optimised builds: its
  # predefined macros tell.
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -O2 -dM -E -x c++ /dev/null
    OUTPUT_VARIABLE predefined ERROR_QUIET)
  if(predefined MATCHES "#define _FORTIFY_SOURCE ([0-9]+)")
    if(CMAKE_MATCH_1 GREATER level)
      set(level ${CMAKE_MATCH_1})
    endif()
  endif()
  set(${result} ${level} PARENT_SCOPE)
endfunction()
