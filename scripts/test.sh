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
# Half a minute per fuzz target in CI: the corpus grows from the seeds each run, and the three
# runs take about a minute and a half of wall time together.
if [ -x scripts/fuzz.sh ]; then KZ_FUZZ_SECONDS="${KZ_FUZZ_SECONDS:-30}" bash scripts/fuzz.sh; fi
