# The system's own code and the run-time's shared pieces: the same sources
# on every host, listed once for the Linux build, the bootable image's
# sub-build and the fuzz build.
set(echoBoardSources
  ${CMAKE_CURRENT_LIST_DIR}/board/board_base.cpp
  ${CMAKE_CURRENT_LIST_DIR}/board/digital_port.cpp
  ${CMAKE_CURRENT_LIST_DIR}/board/counter_channel.cpp)
set(echoConsoleSources ${CMAKE_CURRENT_LIST_DIR}/console/text_console.cpp)
set(echoTextSources ${CMAKE_CURRENT_LIST_DIR}/text/duration.cpp ${CMAKE_CURRENT_LIST_DIR}/text/escaped.cpp
  ${CMAKE_CURRENT_LIST_DIR}/text/number.cpp ${CMAKE_CURRENT_LIST_DIR}/text/whole_file.cpp)
# The run-time's pieces both hosts share, a library each in platform/: how
# far the port operations move the register map, std::cout onto the
# console, the line typed and edited on the keys, and std::cin over them.
set(echoBoardOffsetSources ${CMAKE_CURRENT_LIST_DIR}/platform/board_offset.cpp)
set(echoConsoleStreamSources ${CMAKE_CURRENT_LIST_DIR}/platform/console_stream.cpp)
set(echoTypedLineSources ${CMAKE_CURRENT_LIST_DIR}/platform/typed_line.cpp)
set(echoKeyLineStreamSources ${CMAKE_CURRENT_LIST_DIR}/platform/key_line_stream.cpp)
# The bench's set-up both hosts share (platform/bench_setup): the option
# table, the wiring checked, the simulated board armed.
set(echoBenchSetupSources
  ${CMAKE_CURRENT_LIST_DIR}/platform/bench_setup/host_options.cpp
  ${CMAKE_CURRENT_LIST_DIR}/platform/bench_setup/option_spelling.cpp
  ${CMAKE_CURRENT_LIST_DIR}/platform/bench_setup/breadboard_wiring.cpp
  ${CMAKE_CURRENT_LIST_DIR}/platform/bench_setup/sim_board_arming.cpp)
# The simulated board (sim/CMakeLists.txt's sim library), which the bare
# PC's image links for board=sim.
set(echoSimSources
  ${CMAKE_CURRENT_LIST_DIR}/sim/sim_board.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sim/sim_board_time.cpp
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
