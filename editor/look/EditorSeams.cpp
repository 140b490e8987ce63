/*
 * Keeps the one EditorSeams object of the process, built with empty functions on the first call
 * and handed out by reference, so that a replacement assigned through it reaches later readers.
 */
#include "editor/look/EditorSeams.h"

EditorSeams& editorSeams() noexcept
{
    static EditorSeams seams;
    return seams;
}
