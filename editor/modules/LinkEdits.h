#pragma once

#include "editor/modules/LinkModel.h"
#include "processor/EditorServices.h"

#include <functional>

/** Removes every link of the processor that the predicate picks and commits the list
    when any was removed. Message thread. */
inline void removeLinksIf (const EditorServices& processor, const std::function<bool (const links::Link&)>& predicate)
{
    links::LinkModel (processor.linkSet).removeLinksIf (predicate);
}
