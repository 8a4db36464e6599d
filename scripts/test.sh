#!/usr/bin/env bash
# Installs what is needed, builds the test configuration (ASan + UBSan) and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset test
cmake --build --preset test
# Each library includes only what it links, and links only what its subsystem needs.
python3 scripts/check-layers.py build/test
export QT_QPA_PLATFORM=offscreen
ctest --preset test
# The fuzz targets' entry points ran above over their seeds and fixed mutations (fuzz_replay_*).
# The coverage-guided fuzzer needs a second, clang build of the program: it runs when asked,
# KZ_FUZZ_SECONDS=<seconds per target> bash scripts/test.sh (or scripts/fuzz.sh alone).
if [ "${KZ_FUZZ_SECONDS:-0}" -gt 0 ]; then bash scripts/fuzz.sh; fi
