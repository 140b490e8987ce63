#!/bin/sh
# Dependencies point inward: the editor may include the processor, the DSP and the
# small platform layers, never the other way round. Prints every include that breaks
# that and fails when there is one.
#   usage: check_includes.sh <source root>
root="${1:?source root}"
cd "$root" || exit 2

status=0

# forbid <folders> <pattern> <what the folders must not include>
forbid ()
{
    folders="$1"
    pattern="$2"
    what="$3"
    found=$(grep -rnE "^[[:space:]]*#[[:space:]]*include[[:space:]]*\"($pattern)/" $folders --include='*.h' --include='*.cpp' 2>/dev/null)
    if [ -n "$found" ]; then
        echo "$folders must not include $what:"
        echo "$found"
        status=1
    fi
}

forbid "processor parameters dsp" "editor" "editor headers"
forbid "dsp" "processor|standalone" "processor or standalone headers"
forbid "platform" "processor|parameters|dsp|editor|presets|standalone" "anything above the platform layers"
# The presets subsystem drives the processor and has menus of its own in the editor;
# only the custom filter store, which the processor and the band designs hold, stays
# below them.
forbid "presets" "standalone" "standalone headers"
forbid "presets/CustomFilterStore.h presets/CustomFilterStore.cpp" "editor" "editor headers"
forbid "presets/CustomFilterStore.h presets/CustomFilterStore.cpp" "processor" "processor headers"

[ "$status" -eq 0 ] && echo "includes point inward"
exit "$status"
