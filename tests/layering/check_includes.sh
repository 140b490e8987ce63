#!/bin/sh
# One layer per folder: each source folder may include only the folders its row of the
# table below names (and itself); inside the display folder only the display component's
# own files include its header. Prints every include that breaks a rule and fails when
# there is one.
#   usage: check_includes.sh <source root>
root="${1:?source root}"
cd "$root" || exit 2

# folder            | the project folders it may include
table='
platform            |
dsp/eq              | platform
dsp/rack            | dsp/eq dsp/rack_tone platform
dsp/rack_tone       | dsp/eq dsp/rack platform
parameters          | dsp/eq dsp/rack dsp/rack_tone platform
presets             | parameters dsp/eq platform
processor           | presets parameters dsp/eq dsp/rack dsp/rack_tone platform
editor/look         | parameters platform
editor/eq_display   | editor/look processor presets parameters dsp/eq dsp/rack dsp/rack_tone platform
editor/presets      | editor/look editor/eq_display processor presets parameters dsp/eq platform
editor/modules      | editor/look editor/eq_display processor presets parameters dsp/eq dsp/rack platform
editor/units        | editor/look editor/eq_display processor parameters dsp/eq dsp/rack dsp/rack_tone platform
editor/rack         | editor/look editor/eq_display editor/units processor parameters dsp/eq dsp/rack dsp/rack_tone platform
editor/shell        | editor/look editor/eq_display editor/presets editor/modules editor/units editor/rack processor presets parameters dsp/eq dsp/rack dsp/rack_tone platform
editor              | editor/shell processor
standalone          | editor/look editor/shell processor presets parameters platform
'

status=0

# Every quoted include of the project's folders, checked against the table in one pass.
# An include path counts as the longest folder with a row that it starts with, so that
# "editor/look/X.h" counts as editor/look and not as editor.
grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]+"' \
    platform dsp parameters presets processor editor standalone \
    --include='*.h' --include='*.cpp' --include='*.inc' 2>/dev/null |
awk -v table="$table" '
    function folderOf (path,    best, f) {
        best = ""
        for (f in allowed)
            if (index (path, f "/") == 1 && length (f) > length (best))
                best = f
        return best
    }
    BEGIN {
        n = split (table, lines, "\n")
        for (i = 1; i <= n; ++i) {
            if (lines[i] !~ /\|/) continue
            split (lines[i], cells, "|")
            gsub (/[[:space:]]+/, "", cells[1])
            allowed[cells[1]] = " " cells[2] " "
        }
    }
    {
        file = $0; sub (/:.*/, "", file)
        path = $0; sub (/^[^"]*"/, "", path); sub (/".*/, "", path)
        from = folderOf (file); to = folderOf (path)
        if (from == "" || to == "" || from == to) next
        if (index (allowed[from], " " to " ") == 0)
            print $0 "   (" from " may not include " to ")"
    }' > /tmp/tavi-layering.$$

# The DSP engines need JUCE's audio and DSP modules, never its GUI, processor or value-tree
# modules.
grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*<juce_(gui_basics|gui_extra|graphics|data_structures|audio_processors|audio_utils|events)/' \
    dsp --include='*.h' --include='*.cpp' --include='*.inc' |
    sed 's/$/   (dsp may not include a JUCE GUI, event, processor or value-tree module)/' >> /tmp/tavi-layering.$$

# Inside the display folder only the display component's own files include its header: every
# other part takes the model, the parts or the context it works with, never the component.
grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"editor/eq_display/EqDisplay\.h"' \
    editor/eq_display --include='*.h' --include='*.cpp' --include='*.inc' 2>/dev/null |
    grep -vE '^editor/eq_display/EqDisplay\.(h|cpp):' |
    sed 's/$/   (only EqDisplay.h and EqDisplay.cpp may include the display component)/' >> /tmp/tavi-layering.$$

# Every folder that holds sources has a row (its own, or its parent's for table folders such
# as dsp/eq/tables; the editor's own row covers only its top folder): a new folder is placed
# in the table before its code can land.
for dir in $(find platform dsp parameters presets processor editor standalone -type f \
                  \( -name '*.h' -o -name '*.cpp' -o -name '*.inc' \) -exec dirname {} \; | sort -u); do
    row=$(echo "$table" | awk -v d="$dir" '
        { f = $1 } f != "" && $0 ~ /\|/ && (d == f || (f != "editor" && index (d, f "/") == 1)) { found = 1 }
        END { print found ? "yes" : "no" }')
    [ "$row" = "yes" ] || echo "$dir: no row in the folder table" >> /tmp/tavi-layering.$$
done

if [ -s /tmp/tavi-layering.$$ ]; then
    cat /tmp/tavi-layering.$$
    status=1
else
    echo "includes follow the folder table"
fi
rm -f /tmp/tavi-layering.$$
exit "$status"
