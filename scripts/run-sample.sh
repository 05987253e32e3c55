#!/usr/bin/env bash
# Builds the program and opens it on a scratch copy of the sample mail store,
# so the sample in examples/ stays as it is.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/build.sh"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "There is no display here (DISPLAY is not set), so the window cannot open." >&2
    echo "Run this on a desktop, or under a virtual one: xvfb-run -a bash scripts/run-sample.sh" >&2
    exit 1
fi

scratch=$(mktemp -d "${TMPDIR:-/tmp}/quillmere-sample.XXXXXX")
cp -r "$top/examples/Sample" "$scratch/"
echo "The sample mail store is copied to $scratch/Sample; saved attachments can go anywhere you choose."
exec "$top/build/quillmere" --maildir "$scratch/Sample"
