# The ways of scanning lines that the host builds its tests in: the build's own (vectors where the
# machine has SSE2), the word and byte scans that the programs of other machines use, and the vector
# scan as the WebAssembly build (simd128) takes it, without SSE2's mask instruction.
set(KOND_LINE_SCAN_WAYS build words bytes vectors)

# Makes TARGET (and what links it) scan lines the given way.
function(kond_line_scan_way target way)
  if(way STREQUAL "words")
    target_compile_definitions(${target} PUBLIC KOND_LINE_SCAN=1)
  elseif(way STREQUAL "bytes")
    target_compile_definitions(${target} PUBLIC KOND_LINE_SCAN=0)
  elseif(way STREQUAL "vectors")
    target_compile_definitions(${target} PUBLIC KOND_LINE_SCAN=2 KOND_PORTABLE_LANES)
  endif()
endfunction()
