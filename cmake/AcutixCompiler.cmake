# Compiler set-up shared by every target of the project.

find_program(ACUTIX_CCACHE ccache)
if(ACUTIX_CCACHE)
  set(CMAKE_CXX_COMPILER_LAUNCHER ${ACUTIX_CCACHE})
endif()

# lld links the many test executables several times faster than the default
# linker (tools/deps installs it).
option(ACUTIX_LLD "Link with lld when it is installed" ON)
find_program(ACUTIX_LLD_PROGRAM ld.lld)
if(ACUTIX_LLD AND ACUTIX_LLD_PROGRAM)
  add_link_options(-fuse-ld=lld)
endif()

# Results must not depend on the optimiser: no fused multiply-add contraction,
# no fast-math. The engine's arithmetic is single precision as written.
# -Wno-psabi: the engine passes eight-lane vectors between inline helpers only,
# so the note that AVX builds pass them differently does not apply.
add_compile_options(-Wall -Wextra -Wno-psabi -ffp-contract=off -fno-fast-math)

if(ACUTIX_SANITIZE)
  # float-cast-overflow is not part of "undefined" in GCC: it catches every
  # conversion of a NaN or out-of-range float to an integer.
  add_compile_options(-fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined,float-cast-overflow)
endif()

if(ACUTIX_SANITIZE_THREAD)
  # The runtimes of AddressSanitizer and ThreadSanitizer cannot share a program.
  if(ACUTIX_SANITIZE)
    message(FATAL_ERROR "ACUTIX_SANITIZE and ACUTIX_SANITIZE_THREAD exclude each other; use one build tree for each")
  endif()
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

# Every library gets the same set of precompiled headers: standard headers
# and the Qt headers its layer may use. Each layer passes its own list.
function(acutix_precompile target)
  target_precompile_headers(${target} PRIVATE ${ARGN})
endfunction()

# acutix_sanitized_unity(target [source...]): in the sanitizer trees, compiles
# the library as a unity build (batches of 8), except the given sources,
# which define file-local helpers of the same names as their neighbours' and
# are compiled alone. The sanitizer trees are built cold in every CI run for
# their tests alone, and with their code at -O1 a source of the engine or the
# model spends much of its compile time in the headers it shares with the
# others: compiled cold under AddressSanitizer on two cores, the two took 740
# processor-s as a unity build against 855 a source at a time. The Release tree
# keeps one object per source, so the program's code and its timings do not
# depend on how its sources happen to be batched.
function(acutix_sanitized_unity target)
  if(NOT ACUTIX_UNITY_SANITIZED_LIBRARIES OR NOT (ACUTIX_SANITIZE OR ACUTIX_SANITIZE_THREAD))
    return()
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  foreach(source ${ARGN})
    set_source_files_properties(${source} TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endforeach()
endfunction()
