#pragma once

#ifndef TAVI_EDITION
 #define TAVI_EDITION 1
#endif

/** The build-time edition: 0 equaliser and rack behind a home page, 1 the equaliser
    product, 2 the rack product. Fixed for the whole process. */
int getEdition() noexcept;
