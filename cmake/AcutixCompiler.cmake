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
