#!/usr/bin/env bash
# Makes docs/windows/ again: a picture of every window and dialog of the command table, taken
# from the real program (the fit story, tests/story/FitStory.cpp) after a logon to both markets
# and the demo's first trade, on a 1600x1000 screen. Also writes the story's list of controls
# whose text does not fit to docs/windows/offenders.txt (its first line the count; the story's
# temporary folders shown as <temp>, so the file changes only when the windows do). Needs the
# test build (scripts/test.sh, or cmake --preset test and a build of kz_story_tests).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KZ_BUILD_DIR:-$root/build/test}
story=$build/tests/story/kz_story_tests
out=$root/docs/windows
if [[ ! -x $story ]]; then
    echo "no $story: build kz_story_tests of the test preset first" >&2
    exit 1
fi
shots=$(mktemp -d)
trap 'rm -rf "$shots"' EXIT
# The story runs in a home and working folder of its own (its main sees to that). Offenders are
# listed, not failed, so the pictures show them.
QT_QPA_PLATFORM=offscreen KZ_FIT_STRICT=0 KZ_STORY_SCREENSHOT_DIR=$shots \
    "$story" --gtest_filter='FitStory.EveryWindowShowsItsWholeTextAt1600x1000' >"$shots/story.log" 2>&1 || {
    tail -n 40 "$shots/story.log" >&2
    exit 1
}
shopt -s nullglob
pictures=("$shots"/*.png)
if (( ${#pictures[@]} == 0 )); then
    echo "the story saved no pictures" >&2
    exit 1
fi
rm -f "$out"/*.png
cp "${pictures[@]}" "$out"/
grep '^FIT' "$shots/story.log" | sed -E -e 's/^FIT //' -e 's#[^" |]*/kz-test-[A-Za-z0-9]+(/[^" |]*)?#<temp>#g' \
    >"$out/offenders.txt" || true
echo "${#pictures[@]} pictures in $out; $(head -n 1 "$out/offenders.txt")"
