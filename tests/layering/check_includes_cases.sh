#!/bin/sh
# The include check run on small source trees of its own, one case a row: a tree that keeps
# the rules passes, and each tree that breaks one rule fails and names the include (or the
# folder) that breaks it.
#   usage: check_includes_cases.sh <the include check script>
check="${1:?include check script}"
work=$(mktemp -d) || exit 2
trap 'rm -rf "$work"' EXIT
failures=0

# A tree that keeps every rule: the display component includes its parts, a part includes
# the model, the display includes the look and the processor.
clean_tree() {
    rm -rf "$work/tree" && mkdir -p "$work/tree" && cd "$work/tree" || exit 2
    mkdir -p editor/eq_display/terrain editor/look processor dsp/eq platform parameters presets standalone
    printf '#pragma once\n#include "editor/eq_display/Part.h"\n#include "editor/look/Look.h"\n' > editor/eq_display/EqDisplay.h
    printf '#include "editor/eq_display/EqDisplay.h"\n#include "processor/Processor.h"\n' > editor/eq_display/EqDisplay.cpp
    printf '#pragma once\n#include "editor/eq_display/Model.h"\n' > editor/eq_display/Part.h
    printf '#include "editor/eq_display/Part.h"\n' > editor/eq_display/Part.cpp
    printf '#pragma once\n' > editor/eq_display/Model.h
    printf '#include "editor/eq_display/Model.h"\n' > editor/eq_display/terrain/Raster.cpp
    printf '#pragma once\n' > editor/look/Look.h
    printf '#pragma once\n#include "dsp/eq/Band.h"\n' > processor/Processor.h
    printf '#pragma once\n' > dsp/eq/Band.h
}

# case | the change to the clean tree | what the check must print (empty: it must pass)
run_case() {
    name="$1" change="$2" expect="$3"
    clean_tree
    sh -c "$change" || exit 2
    out=$(sh "$check" "$work/tree" 2>&1)
    rc=$?
    if [ -z "$expect" ]; then
        [ "$rc" -eq 0 ] || { echo "FAIL $name: the check failed a tree that keeps the rules:"; echo "$out"; failures=$((failures + 1)); }
    else
        if [ "$rc" -eq 0 ] || ! printf '%s\n' "$out" | grep -qF "$expect"; then
            echo "FAIL $name: wanted a failure naming \"$expect\", got (exit $rc):"; echo "$out"; failures=$((failures + 1))
        fi
    fi
}

run_case "clean tree passes" ':' ''
run_case "a part includes the display component" \
    'printf "#include \"editor/eq_display/EqDisplay.h\"\n" >> editor/eq_display/Part.cpp' \
    'editor/eq_display/Part.cpp:2:#include "editor/eq_display/EqDisplay.h"   (only EqDisplay.h and EqDisplay.cpp may include the display component)'
run_case "a part header includes the display component" \
    'printf "#include \"editor/eq_display/EqDisplay.h\"\n" >> editor/eq_display/Model.h' \
    'editor/eq_display/Model.h:2:#include "editor/eq_display/EqDisplay.h"'
run_case "a file in a display subfolder includes the display component" \
    'printf "#  include \"editor/eq_display/EqDisplay.h\"\n" >> editor/eq_display/terrain/Raster.cpp' \
    'editor/eq_display/terrain/Raster.cpp:2:#  include "editor/eq_display/EqDisplay.h"'
run_case "the equaliser DSP includes an editor header" \
    'printf "#include \"editor/look/Look.h\"\n" >> dsp/eq/Band.h' \
    '(dsp/eq may not include editor/look)'
run_case "the look includes the display" \
    'printf "#include \"editor/eq_display/Model.h\"\n" >> editor/look/Look.h' \
    '(editor/look may not include editor/eq_display)'
run_case "a source folder without a row" \
    'mkdir -p editor/widgets && printf "#pragma once\n" > editor/widgets/W.h' \
    'editor/widgets: no row in the folder table'

[ "$failures" -eq 0 ] && echo "every case of the include check holds"
[ "$failures" -eq 0 ]
