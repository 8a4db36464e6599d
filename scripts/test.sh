#!/usr/bin/env bash
# Installs what is needed, builds the test configuration (ASan + UBSan) and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset test
cmake --build --preset test
export QT_QPA_PLATFORM=offscreen
ctest --preset test
if [ -x scripts/fuzz.sh ]; then bash scripts/fuzz.sh; fi
