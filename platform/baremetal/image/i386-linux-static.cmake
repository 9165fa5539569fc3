# 32-bit x86 code linked statically against Debian's i386 C and C++
# libraries (g++-multilib), as a 32-bit Linux program would be; the bare
# PC's start-up stands in for the kernel. CMAKE_CXX_COMPILER and
# CMAKE_ASM_COMPILER (g++) come from the outer build.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_CXX_FLAGS_INIT "-m32")
set(CMAKE_ASM_FLAGS_INIT "-m32")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-m32")
