/*
 * Returns the edition number the build sets through TAVI_EDITION, 1 by default.
 */
#include "processor/Edition.h"

int getEdition() noexcept
{
    return TAVI_EDITION;
}
