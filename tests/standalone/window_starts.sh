#!/usr/bin/env bash
# Starts the standalone program on the current (virtual) display and checks that it
# opens a top-level window named "TAVI" within a few seconds, then closes it.
set -u
app="$1"
[ -n "${DISPLAY:-}" ] || { echo "no display set"; exit 1; }

home=$(mktemp -d)
HOME="$home" XDG_CONFIG_HOME="$home/.config" "$app" >"$home/app.log" 2>&1 &
pid=$!
found=1
for _ in $(seq 1 100); do
  if xwininfo -root -tree 2>/dev/null | grep -q '"TAVI": ("TAVI"'; then found=0; break; fi
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null
[ $found -eq 0 ] && echo "window shown" || { echo "no TAVI window appeared"; cat "$home/app.log"; }
rm -rf "$home"
exit $found
