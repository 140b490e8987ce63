/*
 * Range-checks the kind as an unsigned number before casting it to int, so the table lookups never
 * see an index outside the table.
 */
#include "editor/rack/RackNames.h"

#include "dsp/rack/ModuleKinds.h"

namespace
{
    bool isModuleKind (unsigned int kind) noexcept
    {
        return kind > (unsigned int) ModuleKind::empty && kind <= (unsigned int) lastModuleKind;
    }
}

const char* moduleCategoryName (unsigned int kind) noexcept
{
    return isModuleKind (kind) ? moduleKindCategory ((int) kind) : "";
}

const char* moduleModelCode (unsigned int kind) noexcept
{
    return isModuleKind (kind) ? moduleKindModelCode ((int) kind) : "";
}
