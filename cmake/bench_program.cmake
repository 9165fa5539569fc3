# A bench program: one entry function with main's parameters, written
# against the board's port operations, std::cout and platform/runtime.h,
# and run by every host.
#
#   add_bench_program(NAME ENTRY function SOURCES source...
#                     [LIBRARY library] [CHECK function] [COUNTS_PASSES] [TERMINAL_LINES]
#                     [ARGUMENTS synopsis] [ARGUMENTS_HELP text]
#                     [MENU_TITLE title] [MENU_ORDER n] [MEDIUM_FOLDER folder]
#                     [OFF_MENU [WITH_ISO]])
#
# gives NAME, the Linux program (in build/platform/linux), and with the
# bootable image on, NAME.elf and NAME.iso (in build/platform/baremetal)
# and an entry on the bench image's menu: MENU_TITLE (default NAME), placed
# by MENU_ORDER (lower first, default 50; the first is the default entry).
# MEDIUM_FOLDER, relative to the calling folder, goes onto the stick's BENCH
# partition under its own name, where more files may be added; the menu
# then offers "NAME /FOLDER/FILE" for each file found there, NAME run with
# that path as its argument.
# OFF_MENU gives NAME.elf only: no ISO, no entry on the menu; WITH_ISO
# gives it NAME.iso too, to be booted through the firmware and GRUB.
# SOURCES, relative to the calling folder, define the entry, which the
# build declares for them:
#   int ENTRY(int argc, char** argv, char** envp);
# its result the exit status. The Linux build keeps them in LIBRARY (default
# NAME_code, a '-' in NAME made '_'), which tests may link.
# COUNTS_PASSES lets the host's --passes end the run.
# TERMINAL_LINES: the program talks in lines (readLine), so on a Linux
# terminal its console is the terminal itself rather than the live screen.
# CHECK, declared by the build too, as
#   int CHECK(int argc, char** argv, ProgramInputs& inputs);
# (platform/bench_program.h): the program's arguments checked and the
# files it reads named, before the host opens a file it writes
# (BenchProgram::checkArguments).
# ARGUMENTS names the program's own arguments in --help's usage line
# ("[STEP_MS]"), and ARGUMENTS_HELP says what they are, below the options.

set(BENCH_PROGRAM_DIR ${CMAKE_CURRENT_LIST_DIR})

# bench_program_binding(BINDING file DECLARATIONS file NAME name ENTRY function
#                       [COUNTS_PASSES] [TERMINAL_LINES] [CHECK function]
#                       [ARGUMENTS synopsis] [ARGUMENTS_HELP text]):
# writes DECLARATIONS, the entry (and CHECK) with the signatures the hosts
# call, and BINDING, the definitions of platform/bench_program.h for one
# program, which the Linux build and the bootable image's build both
# compile. The options are add_bench_program's.
function(bench_program_binding)
  cmake_parse_arguments(PARSE_ARGV 0 arg "COUNTS_PASSES;TERMINAL_LINES"
                        "BINDING;DECLARATIONS;NAME;ENTRY;CHECK;ARGUMENTS;ARGUMENTS_HELP" "")
  set(name ${arg_NAME})
  set(entry ${arg_ENTRY})
  set(declarations ${arg_DECLARATIONS})
  set(counts false)
  if(arg_COUNTS_PASSES)
    set(counts true)
  endif()
  set(lines false)
  if(arg_TERMINAL_LINES)
    set(lines true)
  endif()
  set(check nullptr)
  set(checkDeclaration "")
  if(arg_CHECK)
    set(check "&${arg_CHECK}")
    set(checkDeclaration "int ${arg_CHECK}(int argc, char** argv, ProgramInputs& inputs);")
  endif()
  set(arguments "[program arguments]")
  if(NOT "${arg_ARGUMENTS}" STREQUAL "")
    set(arguments "${arg_ARGUMENTS}")
  endif()
  set(argumentsHelp "${arg_ARGUMENTS_HELP}")
  file(CONFIGURE OUTPUT ${declarations} CONTENT [[
#pragma once

struct ProgramInputs;

int @entry@(int argc, char** argv, char** envp);
@checkDeclaration@
]] @ONLY)
  file(CONFIGURE OUTPUT ${arg_BINDING} CONTENT [[
#include "platform/bench_program.h"
#include "@declarations@"

const BenchProgram benchProgram{"@name@", @counts@, @lines@, @check@, "@arguments@", "@argumentsHelp@"};

int enterBenchProgram(int argc, char** argv, char** envp)
{
    return @entry@(argc, argv, envp);
}
]] @ONLY)
endfunction()

function(add_bench_program name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "COUNTS_PASSES;TERMINAL_LINES;OFF_MENU;WITH_ISO"
                        "ENTRY;LIBRARY;CHECK;ARGUMENTS;ARGUMENTS_HELP;MENU_TITLE;MENU_ORDER;MEDIUM_FOLDER" "SOURCES")
  if(NOT arg_ENTRY OR NOT arg_SOURCES)
    message(FATAL_ERROR "add_bench_program(${name}): ENTRY and SOURCES are needed")
  endif()
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "add_bench_program(${name}): unknown arguments: ${arg_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT arg_LIBRARY)
    string(REPLACE "-" "_" arg_LIBRARY ${name}_code)
  endif()
  if(NOT arg_MENU_TITLE)
    set(arg_MENU_TITLE ${name})
  endif()
  # The title stands in quotes on GRUB's menu.
  if(arg_MENU_TITLE MATCHES "[\"$\\]")
    message(FATAL_ERROR "add_bench_program(${name}): MENU_TITLE '${arg_MENU_TITLE}' holds a quote, \\ or $")
  endif()
  if(NOT DEFINED arg_MENU_ORDER)
    set(arg_MENU_ORDER 50)
  endif()
  if(NOT arg_MENU_ORDER MATCHES "^[0-9]?[0-9]?[0-9]?[0-9]?[0-9]?[0-9]$")
    message(FATAL_ERROR "add_bench_program(${name}): MENU_ORDER '${arg_MENU_ORDER}' is not a number of 1-6 digits")
  endif()
  set(menu "TITLE \"${arg_MENU_TITLE}\" ORDER ${arg_MENU_ORDER}")
  if(arg_MEDIUM_FOLDER)
    get_filename_component(folder ${arg_MEDIUM_FOLDER} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    if(NOT IS_DIRECTORY ${folder})
      message(FATAL_ERROR "add_bench_program(${name}): MEDIUM_FOLDER ${folder} is no folder")
    endif()
    string(APPEND menu " FOLDER ${folder}")
  endif()
  set(binding ${PROJECT_BINARY_DIR}/bench_programs/${name}_binding.cpp)
  set(declarations ${PROJECT_BINARY_DIR}/bench_programs/${name}_entry.h)
  set(flags)
  foreach(flag COUNTS_PASSES TERMINAL_LINES)
    if(arg_${flag})
      list(APPEND flags ${flag})
    endif()
  endforeach()
  bench_program_binding(BINDING ${binding} DECLARATIONS ${declarations} NAME ${name} ENTRY ${arg_ENTRY} ${flags}
                        CHECK "${arg_CHECK}" ARGUMENTS "${arg_ARGUMENTS}" ARGUMENTS_HELP "${arg_ARGUMENTS_HELP}")

  add_library(${arg_LIBRARY} STATIC ${arg_SOURCES})
  # A test that calls the entry includes "bench_programs/NAME_entry.h".
  target_include_directories(${arg_LIBRARY} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR})
  # The sources see the declarations first, and a function defined with
  # no declaration before it is an error: so an entry defined with another
  # signature, an overload the binding would never call, fails to compile
  # in its own file rather than at the link.
  target_compile_options(${arg_LIBRARY} PRIVATE "SHELL:-include ${declarations}" -Werror=missing-declarations)
  target_link_libraries(${arg_LIBRARY} PUBLIC board text)

  # The entry binding alone, for other links of the same program.
  add_library(${name}_entry OBJECT ${binding})
  target_include_directories(${name}_entry PRIVATE ${PROJECT_SOURCE_DIR})

  add_executable(${name} $<TARGET_OBJECTS:${name}_entry>)
  target_link_libraries(${name} PRIVATE ${arg_LIBRARY} program_host board_panel program_lines)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/platform/linux)
  # The C++ library linked in, so that the clock calls of std::chrono and
  # sleep_for reach the wraps too (platform/linux/host_clock).
  target_link_options(${name} PRIVATE -static-libstdc++)

  # For the bootable image's build, which reads the list when it runs.
  set(sources)
  foreach(source IN LISTS arg_SOURCES)
    get_filename_component(source ${source} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    list(APPEND sources ${source})
  endforeach()
  if(arg_OFF_MENU AND arg_WITH_ISO)
    set_property(GLOBAL APPEND_STRING PROPERTY BENCH_PROGRAM_IMAGES "off_menu_image_iso(${name} ${binding} ${sources})\n")
  elseif(arg_OFF_MENU)
    set_property(GLOBAL APPEND_STRING PROPERTY BENCH_PROGRAM_IMAGES "off_menu_image(${name} ${binding} ${sources})\n")
  else()
    set_property(GLOBAL APPEND_STRING PROPERTY BENCH_PROGRAM_IMAGES
                 "bench_image(${name} ${binding} ${menu} SOURCES ${sources})\n")
    set_property(GLOBAL APPEND PROPERTY BENCH_PROGRAM_NAMES ${name})
  endif()
endfunction()

# Called once every program is declared: the list the image build reads.
function(write_bench_program_list file)
  get_property(images GLOBAL PROPERTY BENCH_PROGRAM_IMAGES)
  file(CONFIGURE OUTPUT ${file} CONTENT "${images}" @ONLY)
endfunction()

# bare_metal_image(NAME ENTRY function SOURCES source...): one more image
# off the menu, NAME.elf beside the programs' images, running the entry its sources define (declared as a bench
# program's). Asked for before the list is written.
function(bare_metal_image name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "ENTRY" "SOURCES")
  set(binding ${PROJECT_BINARY_DIR}/bench_programs/${name}_binding.cpp)
  set(declarations ${PROJECT_BINARY_DIR}/bench_programs/${name}_entry.h)
  bench_program_binding(BINDING ${binding} DECLARATIONS ${declarations} NAME ${name} ENTRY ${arg_ENTRY} COUNTS_PASSES)
  set(sources)
  foreach(source IN LISTS arg_SOURCES)
    get_filename_component(source ${source} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    list(APPEND sources ${source})
  endforeach()
  set_property(GLOBAL APPEND_STRING PROPERTY BENCH_PROGRAM_IMAGES "off_menu_image(${name} ${binding} ${sources})\n")
endfunction()
