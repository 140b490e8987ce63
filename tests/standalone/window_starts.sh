#!/usr/bin/env bash
# Starts the standalone program on the current (virtual) display and checks that it
# opens a top-level window named "TAVI" within a few seconds that is large enough to
# hold the editor (980 x 618 in the equaliser product, 980 x 490 with the home page,
# the rack's own width in the rack product), then closes it.
set -u
app="$1"
# The smallest window the build's edition may open, from the build's own settings
# (<build>/TAVI_artefacts/<config>/Standalone/TAVI); arguments 2 and 3 override it.
buildDir=$(cd "$(dirname "$app")/../../.." 2>/dev/null && pwd)
edition=$(grep -s '^TAVI_EDITION:' "$buildDir/CMakeCache.txt" | cut -d= -f2)
case "${edition:-1}" in
  0) defWidth=980; defHeight=490 ;;
  2) defWidth=377; defHeight=370 ;;
  *) defWidth=980; defHeight=618 ;;
esac
minWidth="${2:-$defWidth}"
minHeight="${3:-$defHeight}"
[ -n "${DISPLAY:-}" ] || { echo "no display set"; exit 1; }

home=$(mktemp -d)
HOME="$home" XDG_CONFIG_HOME="$home/.config" "$app" >"$home/app.log" 2>&1 &
pid=$!
found=1
geometry=""
for _ in $(seq 1 100); do
  line=$(xwininfo -root -tree 2>/dev/null | grep '"TAVI": ("TAVI"' | head -n 1)
  if [ -n "$line" ]; then
    geometry=$(echo "$line" | grep -oE '[0-9]+x[0-9]+\+' | head -n 1 | tr -d '+')
    width=${geometry%x*}
    height=${geometry#*x}
    if [ "${width:-0}" -ge "$minWidth" ] && [ "${height:-0}" -ge "$minHeight" ]; then found=0; break; fi
  fi
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null
if [ $found -eq 0 ]; then
  echo "window shown: $geometry"
else
  echo "no TAVI window of at least ${minWidth}x${minHeight} appeared (last seen: ${geometry:-none})"
  cat "$home/app.log"
fi
rm -rf "$home"
exit $found
