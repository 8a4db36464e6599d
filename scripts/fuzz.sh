#!/usr/bin/env bash
# Builds the libFuzzer targets (preset "fuzz", clang) and runs each for a minute from the seeds
# in fuzz/seeds/. A crash, a leak or a sanitizer report fails the script.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${KZ_FUZZ_SECONDS:-60}"
targets=(frame_reader broadcast_unpack)
cmake --preset fuzz
cmake --build --preset fuzz --target "${targets[@]/#/kz_fuzz_}"
for t in "${targets[@]}"; do
  corpus="build/fuzz/corpus/$t"
  mkdir -p "$corpus"
  echo "== fuzzing $t for ${seconds}s"
  "build/fuzz/fuzz/kz_fuzz_$t" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="build/fuzz/crash-$t-" "$corpus" "fuzz/seeds/$t"
done
