# What building the bootable image needs, each with the Debian package that
# brings it. Included by CMakeLists.txt; also runs alone for a quick check:
#   cmake -P platform/baremetal/check_tools.cmake
# Sets BAREMETAL_CXX, GRUB_MKRESCUE, BAREMETAL_PYTHON and
# BAREMETAL_CONSOLE_FONTS, or stops with the package to install.

# With BAREMETAL_TOOLS_OPTIONAL set, a missing tool is a warning and the
# global property BAREMETAL_TOOLS_MISSING tells the caller to leave the image out.
function(baremetal_missing what package)
  set(text "the bootable images: ${what} missing: install the Debian package ${package} (apt-get install ${package})")
  if(BAREMETAL_TOOLS_OPTIONAL)
    message(WARNING "${text}; the bootable image is left out of this build")
    set_property(GLOBAL PROPERTY BAREMETAL_TOOLS_MISSING TRUE)
  else()
    message(FATAL_ERROR "${text}, or configure with -DECHO_BAREMETAL=OFF")
  endif()
endfunction()

function(baremetal_require_program variable program package)
  find_program(${variable} ${program})
  if(NOT ${variable})
    baremetal_missing("${program}" ${package})
  endif()
endfunction()

baremetal_require_program(BAREMETAL_CXX g++ g++)
# 32-bit code from the 64-bit compiler needs the 32-bit libgcc.
execute_process(COMMAND ${BAREMETAL_CXX} -m32 -print-libgcc-file-name
  OUTPUT_VARIABLE baremetalLibgcc OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE libgccResult)
if(NOT libgccResult EQUAL 0 OR NOT IS_ABSOLUTE "${baremetalLibgcc}" OR NOT EXISTS "${baremetalLibgcc}")
  baremetal_missing("32-bit support of g++ (g++ -m32)" g++-multilib)
endif()
# The programs link Debian's i386 C and C++ libraries statically.
foreach(library libc.a libstdc++.a)
  execute_process(COMMAND ${BAREMETAL_CXX} -m32 -print-file-name=${library}
    OUTPUT_VARIABLE baremetalLibrary OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT IS_ABSOLUTE "${baremetalLibrary}" OR NOT EXISTS "${baremetalLibrary}")
    baremetal_missing("the 32-bit ${library} (g++ -m32 -static)" g++-multilib)
  endif()
endforeach()

baremetal_require_program(GRUB_MKRESCUE grub-mkrescue grub-common)
# grub-mkrescue needs GRUB's BIOS modules and xorriso to write the ISO; it
# also calls mtools whenever GRUB for EFI is installed beside it.
if(NOT DEFINED BAREMETAL_GRUB_BIOS_DIR)
  set(BAREMETAL_GRUB_BIOS_DIR /usr/lib/grub/i386-pc)
endif()
if(NOT EXISTS ${BAREMETAL_GRUB_BIOS_DIR}/modinfo.sh)
  baremetal_missing("GRUB for BIOS PCs (${BAREMETAL_GRUB_BIOS_DIR})" grub-pc-bin)
endif()
if(NOT DEFINED BAREMETAL_GRUB_EFI_DIR)
  set(BAREMETAL_GRUB_EFI_DIR /usr/lib/grub/x86_64-efi)
endif()
if(NOT EXISTS ${BAREMETAL_GRUB_EFI_DIR}/modinfo.sh)
  baremetal_missing("GRUB for UEFI PCs (${BAREMETAL_GRUB_EFI_DIR})" grub-efi-amd64-bin)
endif()
baremetal_require_program(BAREMETAL_XORRISO xorriso xorriso)
baremetal_require_program(BAREMETAL_MFORMAT mformat mtools)

# The framebuffer's glyphs: the VGA-style console fonts, converted at build
# time; the second has the few Latin letters of code page 437 the first lacks.
baremetal_require_program(BAREMETAL_PYTHON python3 python3)
if(NOT DEFINED BAREMETAL_FONT_DIR)
  set(BAREMETAL_FONT_DIR /usr/share/consolefonts)
endif()
set(BAREMETAL_CONSOLE_FONTS ${BAREMETAL_FONT_DIR}/FullGreek-VGA16.psf.gz ${BAREMETAL_FONT_DIR}/Uni2-VGA16.psf.gz)
foreach(font IN LISTS BAREMETAL_CONSOLE_FONTS)
  if(NOT EXISTS ${font})
    baremetal_missing("console font ${font}" console-setup-linux)
  endif()
endforeach()
