# Unity builds: each target's sources are compiled in batches, several .cpp files to one
# translation unit, so the headers they share (Qt, GoogleTest, the project's own) are parsed and
# their inline code compiled once a batch instead of once a source. KZ_UNITY=OFF compiles every
# source on its own again, e.g. to check that a file-local name is not shared by two sources of
# one library (a unity build would then not compile) or to rebuild a single file quickly while
# working on it.
option(KZ_UNITY "Unity builds (batched sources) for every library and test executable" ON)
set(KZ_UNITY_BATCH_SIZE 16 CACHE STRING "Sources per unity batch (0: the whole target in one)")

# kz_unity(<target>): batch the target's sources when KZ_UNITY is on. A source that cannot share a
# translation unit with others is left out with the source property SKIP_UNITY_BUILD_INCLUSION.
function(kz_unity name)
  if(KZ_UNITY)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${KZ_UNITY_BATCH_SIZE})
  endif()
endfunction()
