# A 32-bit x86 machine with no operating system and no hosted library.
# CMAKE_CXX_COMPILER and CMAKE_ASM_COMPILER (g++) come from the outer build.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i686)
# Nothing can be linked before the image's own start-up and linker script.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
set(CMAKE_CXX_FLAGS_INIT "-m32")
set(CMAKE_ASM_FLAGS_INIT "-m32")
