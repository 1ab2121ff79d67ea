# Warnings for everything we build.
add_compile_options(-Wall -Wextra -Wno-unused-parameter)
# The test command's trees build without a single warning; a new one fails them. Users' builds with
# other compilers stay lenient.
if(EMBERLINE_WERROR)
  add_compile_options(-Werror)
endif()

# DSP results must not depend on the compiler's choices: no fast-math, no fused multiply-add contraction.
add_compile_options(-fno-fast-math -ffp-contract=off)

if(EMBERLINE_SANITIZE)
  add_compile_options(-fsanitize=address,undefined,float-cast-overflow -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

if(EMBERLINE_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

# g++ gives some standard-library statics a "unique" binding that keeps a library loaded forever;
# hosts expect a closed plug-in to unload. Everything may end up in a plug-in, so it applies everywhere.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options(-fno-gnu-unique)
endif()

# Everything that ends up in a plug-in library hides its symbols; only the entry points are exported.
set(CMAKE_CXX_VISIBILITY_PRESET hidden)
set(CMAKE_VISIBILITY_INLINES_HIDDEN ON)

# Helper for DSP targets: the flags above already apply; kept as a single place to tighten them.
# In the sanitized tree the audio kernels are optimised lightly: every test that renders audio spends
# most of its time in them, and unoptimised they made the test run the longest stage of CI after the
# build. The sanitizers check them as before, and without fast-math or contraction the results are
# the same bits at any level.
function(emberline_dsp_target target)
  target_compile_options(${target} PRIVATE -fno-fast-math -ffp-contract=off)
  if(EMBERLINE_SANITIZE)
    target_compile_options(${target} PRIVATE -O1)
  endif()
endfunction()

# Plug-ins and modules are loaded into other programs: full RELRO and immediate binding, as Debian's
# hardening links its libraries, so that no relocation table stays writable after loading.
set(EMBERLINE_HARDENED_LINK_OPTIONS -Wl,-z,relro -Wl,-z,now)

# Plug-ins and modules must not leave a symbol for the host to supply. Under clang's sanitizers the
# runtime lives in the program that loads them (clang links it into executables only), so there the
# sanitizer's own entry points are left to the loading program.
set(EMBERLINE_NO_UNDEFINED_LINK_OPTIONS -Wl,--no-undefined)
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang" AND (EMBERLINE_SANITIZE OR EMBERLINE_TSAN))
  set(EMBERLINE_NO_UNDEFINED_LINK_OPTIONS)
endif()

# libFuzzer targets compile the code they fuzz into themselves, with coverage and sanitizers, and
# optimised whatever the tree's build type, so that a fuzzer's bounded time tries as many inputs as
# in a tree of its own.
set(EMBERLINE_FUZZ_FLAGS -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
set(EMBERLINE_FUZZ_COMPILE_FLAGS ${EMBERLINE_FUZZ_FLAGS} -O2)
