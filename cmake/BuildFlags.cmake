# Warnings, hardening, the C++ runtime and the compiler cache, for every target of the build. The
# flags a distribution passes (CFLAGS, CXXFLAGS, LDFLAGS) come first and win where they say more.
include(CheckCXXCompilerFlag)
include(CheckCXXSourceCompiles)
include(CheckPIESupported)

add_compile_options(-Wall -Wextra -Wno-unused-parameter -Wno-missing-field-initializers)
# gcc 12 at -O3 reports an overlap of exabytes at a negative offset in libstdc++'s own inlined
# basic_string insert and replace, which every `literal + string&&` reaches (gcc bugs 105329 and
# 105651): a false positive of that compiler alone, in code we do not write.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
   AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  add_compile_options(-Wno-restrict)
endif()
# A warning fails the build only where we asked for it (tools/test.sh does): a newer compiler's
# new warning must not break a distribution's or a user's build.
option(TARVEL_WERROR "Treat warnings as errors" OFF)
if(TARVEL_WERROR)
  add_compile_options(-Werror)
endif()

# Hardening of the ELF files (the Windows build links its runtime statically and has none of these
# checks): a protected stack, checked libc calls, read-only relocations bound at start, and PIE.
if(NOT WIN32)
  check_pie_supported(LANGUAGES C CXX)
  foreach(flag -fstack-protector-strong -fstack-clash-protection -fcf-protection)
    string(MAKE_C_IDENTIFIER "TARVEL_HAS${flag}" known)
    check_cxx_compiler_flag(${flag} ${known})
    if(${known})
      add_compile_options(${flag})
    endif()
  endforeach()
  # Only where neither the flags given nor the compiler define it already (a distribution may
  # ask for level 3); the sanitizers intercept the same calls themselves. Unoptimised code is not
  # fortified, and the headers warn if asked to.
  check_cxx_source_compiles("#ifdef _FORTIFY_SOURCE\n#error defined\n#endif\nint main() {}" TARVEL_FORTIFY_UNSET)
  if(TARVEL_FORTIFY_UNSET AND NOT (TARVEL_SANITIZE OR TARVEL_FUZZ))
    add_compile_definitions($<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
  endif()
  add_link_options(LINKER:-z,relro LINKER:-z,now)
  # A library is loaded at each start only where something of it is called.
  add_link_options(LINKER:--as-needed)
endif()

# The C++ runtime: shared by default, so that the system's updates of libstdc++ reach the
# programs; linked in on request, which saves loading and relocating it at each start. The
# sanitizer builds keep it linked in: with the shared one, clang's AddressSanitizer build of the
# launcher shows nothing right under weston (the Wayland display test), which the gcc builds do.
set(static_runtime_default OFF)
if(TARVEL_SANITIZE OR TARVEL_FUZZ)
  set(static_runtime_default ON)
endif()
option(TARVEL_STATIC_RUNTIME "Link libstdc++ and libgcc into the programs and device libraries"
       ${static_runtime_default})
function(tarvel_runtime target)
  if(TARVEL_STATIC_RUNTIME AND NOT WIN32)
    target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc)
  endif()
endfunction()

# A compiler cache where one is installed, unless the build was given a launcher of its own.
option(TARVEL_CCACHE "Compile through ccache when it is installed" ON)
if(TARVEL_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  find_program(TARVEL_CCACHE_PROGRAM ccache)
  if(TARVEL_CCACHE_PROGRAM)
    set(CMAKE_C_COMPILER_LAUNCHER ${TARVEL_CCACHE_PROGRAM})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${TARVEL_CCACHE_PROGRAM})
  endif()
endif()

# For clangd, clang-tidy and other tools that read how each file is compiled.
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
