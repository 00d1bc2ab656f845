# SPDX-FileCopyrightText: 2026 The KOND authors
# SPDX-License-Identifier: MIT
# KOND-DOS.COM: the core and the int 0x21 platform layer, linked by our own start-up and linker script
# into a flat tiny-model image (see toolchain.cmake for the code generation).
enable_language(ASM)
add_compile_definitions(KOND_PROFILE_DOS)

set(KOND_DOS_DIR ${CMAKE_CURRENT_LIST_DIR})
set(KOND_DOS_LINKER_SCRIPT ${KOND_DOS_DIR}/link.ld)

set_source_files_properties(${CMAKE_SOURCE_DIR}/src/platform/memory.cc PROPERTIES
  COMPILE_OPTIONS "-fno-tree-loop-distribute-patterns;-fno-builtin")

# The core, then the start-up, the platform layer, the entry and the memory functions, linked in that
# order.
kond_core_library(p16 OBJECT)
add_library(kond_dos_platform_p16 OBJECT ${KOND_DOS_DIR}/start.S ${KOND_DOS_DIR}/dos_platform.cc
  ${CMAKE_SOURCE_DIR}/src/programs/kond_dos.cc ${CMAKE_SOURCE_DIR}/src/platform/memory.cc)
target_link_libraries(kond_dos_platform_p16 PRIVATE kond_core_p16)
target_compile_options(kond_dos_platform_p16 PRIVATE $<$<COMPILE_LANGUAGE:CXX>:${KOND_CORE_FLAGS}>)
add_executable(kond_dos $<TARGET_OBJECTS:kond_core_p16> $<TARGET_OBJECTS:kond_dos_platform_p16>)
# The linker runs in this build's folder; it is given paths relative to it, because CMake writes a $ in
# a link option escaped for make into a command that make never reads.
file(RELATIVE_PATH kond_dos_script "${CMAKE_CURRENT_BINARY_DIR}" "${KOND_DOS_LINKER_SCRIPT}")
target_link_options(kond_dos PRIVATE -T ${kond_dos_script}
  -Wl,-Map=KOND-DOS.map -Wl,--no-undefined -Wl,--no-warn-rwx-segments)
set_target_properties(kond_dos PROPERTIES OUTPUT_NAME KOND-DOS.elf LINK_DEPENDS ${KOND_DOS_LINKER_SCRIPT})

set(KOND_DOS_COM ${CMAKE_BINARY_DIR}/KOND-DOS.COM)
add_custom_command(OUTPUT ${KOND_DOS_COM}
  COMMAND ${CMAKE_OBJCOPY} -O binary $<TARGET_FILE:kond_dos> ${KOND_DOS_COM}
  DEPENDS kond_dos
  COMMENT "Writing KOND-DOS.COM"
  VERBATIM)
add_custom_target(kond_dos_com ALL DEPENDS ${KOND_DOS_COM})
