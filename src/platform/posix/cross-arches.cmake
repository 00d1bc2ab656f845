# The other architectures of Debian that the native program is built for (make cross): for each, the
# GNU triplet of its cross compiler (whose libraries are under /usr/<triplet>) and qemu's name of its
# processor (qemu-<cpu>-static runs its programs).
#
# The emulator is told the target's folder twice: -L for the dynamic loader and the paths it opens, and
# LD_LIBRARY_PATH so that the loader takes the libraries from there before it consults the host's
# /etc/ld.so.cache (which on a machine with i386 libraries installed names the host's, of another
# release of the C library than the cross compiler's loader).
set(KOND_CROSS_ARCHES arm64 armhf i386 s390x ppc64el)

function(kond_cross_target arch triplet_var cpu_var)
  set(targets arm64 aarch64-linux-gnu aarch64  armhf arm-linux-gnueabihf arm  i386 i686-linux-gnu i386
              s390x s390x-linux-gnu s390x  ppc64el powerpc64le-linux-gnu ppc64le)
  list(FIND targets "${arch}" at)
  if(at LESS 0 OR NOT "${arch}" IN_LIST KOND_CROSS_ARCHES)
    message(FATAL_ERROR "'${arch}' is none of the cross architectures: ${KOND_CROSS_ARCHES}")
  endif()
  math(EXPR t "${at} + 1")
  math(EXPR c "${at} + 2")
  list(GET targets ${t} triplet)
  list(GET targets ${c} cpu)
  set(${triplet_var} ${triplet} PARENT_SCOPE)
  set(${cpu_var} ${cpu} PARENT_SCOPE)
endfunction()

# The emulator that runs the programs of ARCH, as a list (command and arguments).
function(kond_cross_emulator arch emulator_var)
  kond_cross_target(${arch} triplet cpu)
  set(${emulator_var} qemu-${cpu}-static -L /usr/${triplet} -E LD_LIBRARY_PATH=/usr/${triplet}/lib PARENT_SCOPE)
endfunction()
