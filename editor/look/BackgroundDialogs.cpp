/*
 * Hands every caller the same replaceable dialogs.
 */
#include "editor/look/BackgroundDialogs.h"

BackgroundDialogs& backgroundDialogs() noexcept
{
    // Built on the first call, with both functions empty.
    static BackgroundDialogs dialogs;
    return dialogs;
}
