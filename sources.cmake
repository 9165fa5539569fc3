# The system's own code: the same sources on every host, listed once for the
# Linux build (CMakeLists.txt), the bootable image's sub-build and the fuzz
# build.
set(echoBoardSources
  ${CMAKE_CURRENT_LIST_DIR}/board/board_base.cpp
  ${CMAKE_CURRENT_LIST_DIR}/board/digital_port.cpp
  ${CMAKE_CURRENT_LIST_DIR}/board/counter_channel.cpp)
set(echoConsoleSources ${CMAKE_CURRENT_LIST_DIR}/console/text_console.cpp)
set(echoTextSources ${CMAKE_CURRENT_LIST_DIR}/text/duration.cpp ${CMAKE_CURRENT_LIST_DIR}/text/escaped.cpp
  ${CMAKE_CURRENT_LIST_DIR}/text/number.cpp)
