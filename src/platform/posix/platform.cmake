# The native program: the core over the POSIX platform layer.
add_library(kond_core STATIC ${KOND_CORE_SOURCES})
target_include_directories(kond_core PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_compile_options(kond_core PRIVATE ${KOND_CORE_FLAGS})

add_library(kond_posix STATIC ${CMAKE_CURRENT_LIST_DIR}/posix_platform.cc)
target_include_directories(kond_posix PUBLIC ${CMAKE_SOURCE_DIR}/src)

add_executable(kond ${CMAKE_SOURCE_DIR}/src/programs/kond_posix.cc)
target_link_libraries(kond PRIVATE kond_core kond_posix)
