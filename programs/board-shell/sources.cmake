# board-shell's engine, all but its entry (board_shell.cpp): listed once for
# the program's build and for the fuzz build, which compiles it with clang.
set(boardShellEngineSources
  ${CMAKE_CURRENT_LIST_DIR}/shell_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/command_table.cpp
  ${CMAKE_CURRENT_LIST_DIR}/shell_words.cpp
  ${CMAKE_CURRENT_LIST_DIR}/shell_parser.cpp
  ${CMAKE_CURRENT_LIST_DIR}/shell_completion.cpp
  ${CMAKE_CURRENT_LIST_DIR}/command_admission.cpp
  ${CMAKE_CURRENT_LIST_DIR}/shell_session.cpp
  ${CMAKE_CURRENT_LIST_DIR}/shell_report.cpp
  ${CMAKE_CURRENT_LIST_DIR}/shell_help.cpp
  ${CMAKE_CURRENT_LIST_DIR}/shell_script.cpp
  ${CMAKE_CURRENT_LIST_DIR}/junit_report.cpp)
