#!/usr/bin/env bash
# Makes docs/windows/ again: a picture of every window and dialog of the command table, taken
# from the real program (the fit story, tests/story/FitStory.cpp) after a logon to both markets
# and a dealer's morning of orders (each window that shows a page with a full page), on a
# 1600x1000 screen, and of the windows only a manager has (the fit story's managers). Also writes
# the stories' list of controls whose text does not fit to docs/windows/offenders.txt (its first
# line the count of both; the story's temporary folders shown as <temp>, so the file changes only
# when the windows do). Needs the test build (scripts/test.sh, or cmake --preset test and a build
# of kz_story_tests).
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
# Each story runs in a home and working folder of its own (its main sees to that). Offenders are
# listed, not failed, so the pictures show them.
for story_name in EveryWindowShowsItsWholeTextAt1600x1000 TheManagersWindowsShowTheirWholeTextAt1600x1000; do
    QT_QPA_PLATFORM=offscreen KZ_FIT_STRICT=0 KZ_STORY_SCREENSHOT_DIR=$shots \
        "$story" --gtest_filter="FitStory.$story_name" >>"$shots/story.log" 2>&1 || {
        tail -n 40 "$shots/story.log" >&2
        exit 1
    }
done
shopt -s nullglob
pictures=("$shots"/*.png)
if (( ${#pictures[@]} == 0 )); then
    echo "the story saved no pictures" >&2
    exit 1
fi
rm -f "$out"/*.png
cp "${pictures[@]}" "$out"/
# The count of both stories first, then their offenders.
read -r windows offenders < <(grep -E '^FIT [0-9]+x[0-9]+: ' "$shots/story.log" |
    sed -E 's/.*: ([0-9]+) windows looked at, ([0-9]+) offenders/\1 \2/' | awk '{w += $1; o += $2} END {print w + 0, o + 0}')
{
    echo "1600x1000: $windows windows looked at, $offenders offenders"
    grep '^FIT' "$shots/story.log" | grep -vE '^FIT [0-9]+x[0-9]+: ' |
        sed -E -e 's/^FIT //' -e 's#[^" |]*/kz-test-[A-Za-z0-9]+(/[^" |]*)?#<temp>#g' || true
} >"$out/offenders.txt"
echo "${#pictures[@]} pictures in $out; $(head -n 1 "$out/offenders.txt")"
