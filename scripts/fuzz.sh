#!/usr/bin/env bash
# Builds the libFuzzer targets (preset "fuzz", clang) and runs each for a minute from its seeds:
# fuzz/seeds/<target>, or for the host message handlers the seeds that kz_fuzz_host_seeds writes
# afresh from the test host's messages. A crash, a leak or a sanitizer report fails the script.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${KZ_FUZZ_SECONDS:-60}"
targets=(frame_reader broadcast_unpack host_handlers)
# An undefined-behaviour report stops the run like any other fault.
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
cmake --preset fuzz
cmake --build --preset fuzz --target "${targets[@]/#/kz_fuzz_}" kz_fuzz_host_seeds
rm -rf build/fuzz/seeds/host_handlers
build/fuzz/fuzz/kz_fuzz_host_seeds build/fuzz/seeds/host_handlers
for t in "${targets[@]}"; do
  corpus="build/fuzz/corpus/$t"
  seeds="fuzz/seeds/$t"
  [ -d "$seeds" ] || seeds="build/fuzz/seeds/$t"
  mkdir -p "$corpus"
  echo "== fuzzing $t for ${seconds}s"
  "build/fuzz/fuzz/kz_fuzz_$t" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="build/fuzz/crash-$t-" "$corpus" "$seeds"
done
