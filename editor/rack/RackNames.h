#pragma once

/** The two display names of a module kind on the rack: the category that says what the
    unit does ("VCA COMPRESSOR") and the model code printed on its faceplate ("VC-1").
    The faceplates, the browser and the module menu all take them from here, so a kind is
    named the same everywhere. Both read the one row per kind of the module-kind table;
    anything but 1..43 (the empty bay, larger values, a negative kind passed as unsigned)
    gives the empty text. The texts are static and live for the whole process. */
const char* moduleCategoryName (unsigned int kind) noexcept;
const char* moduleModelCode (unsigned int kind) noexcept;
