#!/usr/bin/env bash
# Makes docs/kernelsweep-page.png, the README's picture of kernelsweep --html:
# a kernel whose result offset is kept in 16 bits, over the across-cache-end
# range, on the stand-in AMD platform, shown in headless Chromium.
# Usage: scripts/page_screenshot.sh [build folder, default build]
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-build}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The sample's helpers, then the faulty kernel (as the tests assemble it).
sed '/^kernel void Init1(/,$d' sample_kernels/kernels.cl > "$work/result_offset_16bit.cl"
cat tests/kernelsweep/faulty_kernels/result_offset_16bit.cl >> "$work/result_offset_16bit.cl"

status=0
# Run as from the repository's root, so that the page's commands read build/kernelsweep/kernelsweep.
ln -s "$build" "$work/build"
(cd "$work" && OCL_ICD_VENDORS="$build/test_equipment/standin_platform/vendors" OCL_ICD_PLATFORM_SORT=none \
  build/kernelsweep/kernelsweep -s result_offset_16bit.cl -k Init1 --start 10265 --count 4161 \
  --html page.html >/dev/null) || status=$?
# The sweep fails (status 1): that failure is the picture.
[[ $status -eq 1 ]] || { echo "page_screenshot: kernelsweep ended with status $status, not 1" >&2; exit 1; }

chromium --headless --no-sandbox --disable-gpu --no-first-run --hide-scrollbars --disable-background-networking \
  --user-data-dir="$work/profile" --window-size=1100,1130 --screenshot="$work/page.png" "file://$work/page.html" \
  >/dev/null 2>&1
cp "$work/page.png" docs/kernelsweep-page.png
echo "docs/kernelsweep-page.png written"
