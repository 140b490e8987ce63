#!/usr/bin/env bash
# Starts the standalone program on the current (virtual) display and checks that it
# opens a top-level window named "TAVI" within a few seconds that is large enough to
# hold the editor (980 x 618 in the equaliser product, 980 x 490 with the home page,
# the rack's own width in the rack product), then asks it to quit (SIGINT, as a terminal's
# Ctrl+C does) and checks that it ends cleanly within a few seconds, leaving its settings
# file "TAVI.settings" in the TAVI folder with the window position. Last, the program
# started without any display runs headless until asked to quit. A second program started
# beside the first on the same settings file runs with a window of its own.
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
# A second program started beside it on the same settings file opens its own window.
twoStatus=1
if [ $found -eq 0 ]; then
  HOME="$home" XDG_CONFIG_HOME="$home/.config" "$app" >"$home/second.log" 2>&1 &
  pid2=$!
  for _ in $(seq 1 100); do
    [ "$(xwininfo -root -tree 2>/dev/null | grep -c '"TAVI": ("TAVI"')" -ge 2 ] && { twoStatus=0; break; }
    kill -0 "$pid2" 2>/dev/null || break
    sleep 0.1
  done
  [ $twoStatus -eq 0 ] || { echo "a second program opened no window of its own"; cat "$home/second.log"; }
  kill -INT "$pid2" 2>/dev/null
  wait "$pid2" 2>/dev/null || twoStatus=1
fi

# Asked to quit, it must end by itself, cleanly, within 5 s.
quitStatus=1
if [ $found -eq 0 ]; then
  kill -INT "$pid" 2>/dev/null
  for _ in $(seq 1 50); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$pid" 2>/dev/null; then
    echo "still running 5 s after the quit request"
    kill -KILL "$pid" 2>/dev/null
  else
    wait "$pid"; rc=$?
    settings="$home/.config/TAVI/TAVI.settings"
    if [ $rc -ne 0 ]; then echo "quit with status $rc"
    elif ! grep -q 'name="windowX"' "$settings" 2>/dev/null; then echo "no window position stored in $settings"
    elif ! grep -q 'name="taviMuteDefaultFixed" val="1"' "$settings"; then echo "no mute marker in $settings"
    else quitStatus=0
    fi
  fi
else
  kill "$pid" 2>/dev/null
fi
wait "$pid" 2>/dev/null

# Without a display the program runs its audio alone and still quits when asked.
headlessStatus=1
env -u DISPLAY HOME="$home" XDG_CONFIG_HOME="$home/headless" "$app" >"$home/headless.log" 2>&1 &
hpid=$!
sleep 1.5
if kill -0 "$hpid" 2>/dev/null; then
  kill -INT "$hpid"
  for _ in $(seq 1 50); do kill -0 "$hpid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$hpid" 2>/dev/null; then
    echo "headless program still running 5 s after the quit request"; kill -KILL "$hpid"
  else
    wait "$hpid" && [ -f "$home/headless/TAVI/TAVI.settings" ] && headlessStatus=0
    [ $headlessStatus -eq 0 ] || echo "headless program failed or wrote no settings file"
  fi
else
  echo "headless program ended by itself"; cat "$home/headless.log"
fi
wait "$hpid" 2>/dev/null

if [ $found -eq 0 ]; then
  echo "window shown: $geometry"
else
  echo "no TAVI window of at least ${minWidth}x${minHeight} appeared (last seen: ${geometry:-none})"
  cat "$home/app.log"
fi
rm -rf "$home"
[ $found -eq 0 ] && [ $twoStatus -eq 0 ] && [ $quitStatus -eq 0 ] && [ $headlessStatus -eq 0 ]
