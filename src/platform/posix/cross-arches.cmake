# SPDX-FileCopyrightText: 2026 The KOND authors
# SPDX-License-Identifier: MIT
# The other architectures of Debian that the native program is built for (make cross), as
# packaging/architectures lists them: KOND_CROSS_ARCHES, and for each the GNU triplet of its cross
# compiler (whose libraries are under /usr/<triplet>) and qemu's name of its processor
# (qemu-<cpu>-static runs its programs).
#
# The emulator is told the target's folder twice: -L for the dynamic loader and the paths it opens, and
# LD_LIBRARY_PATH so that the loader takes the libraries from there before it consults the host's
# /etc/ld.so.cache (which on a machine with i386 libraries installed names the host's, of another
# release of the C library than the cross compiler's loader).
file(STRINGS "${CMAKE_CURRENT_LIST_DIR}/../../../packaging/architectures" kond_cross_rows REGEX "^[a-z]")
set(KOND_CROSS_ARCHES)
foreach(row IN LISTS kond_cross_rows)
  string(REGEX REPLACE " +" ";" row "${row}")
  list(GET row 0 arch)
  list(APPEND KOND_CROSS_ARCHES ${arch})
  list(GET row 1 KOND_CROSS_TRIPLET_${arch})
  list(GET row 2 KOND_CROSS_CPU_${arch})
endforeach()

function(kond_cross_target arch triplet_var cpu_var)
  if(NOT "${arch}" IN_LIST KOND_CROSS_ARCHES)
    message(FATAL_ERROR "'${arch}' is none of the cross architectures: ${KOND_CROSS_ARCHES}")
  endif()
  set(${triplet_var} ${KOND_CROSS_TRIPLET_${arch}} PARENT_SCOPE)
  set(${cpu_var} ${KOND_CROSS_CPU_${arch}} PARENT_SCOPE)
endfunction()

# The emulator that runs the programs of ARCH, as a list (command and arguments).
function(kond_cross_emulator arch emulator_var)
  kond_cross_target(${arch} triplet cpu)
  set(${emulator_var} qemu-${cpu}-static -L /usr/${triplet} -E LD_LIBRARY_PATH=/usr/${triplet}/lib PARENT_SCOPE)
endfunction()
