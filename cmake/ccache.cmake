# ECHO_CCACHE: compiled through ccache, the paths below TOP (the
# repository's top folder) made relative, so that another tree of the same
# sources (run.sh's build-run/, a copy of the project, a fresh clone)
# reuses what this one compiled. The unit tests' precompiled header is
# cached only with the sloppiness ccache asks for it.
option(ECHO_CCACHE "Compile through ccache, shared by every tree of these sources" OFF)
macro(compile_through_ccache top)
  if(ECHO_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
    find_program(CCACHE ccache REQUIRED)
    set(CMAKE_CXX_COMPILER_LAUNCHER env CCACHE_BASEDIR=${top} CCACHE_NOHASHDIR=1
        CCACHE_SLOPPINESS=pch_defines,time_macros ${CCACHE})
  endif()
endmacro()
