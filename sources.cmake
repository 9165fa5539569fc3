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
# The simulated board (sim/CMakeLists.txt's sim library), which the bare
# PC's image links for board=sim.
set(echoSimSources
  ${CMAKE_CURRENT_LIST_DIR}/sim/sim_board.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sim/counter_clock.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sim/flaky_pins.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sim/ppi8255.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sim/pit8254.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sim/pit8254_counter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sim/board_lines.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sim/input_source.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sim/input_script.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sim/loopback_cable.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sim/unmodelled.cpp)
