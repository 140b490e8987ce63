#pragma once

/** The editor's screens by index: the home page, the rack, the equaliser, and from
    firstUnit to lastUnit the unit screen of that rack bay. */
namespace Screen
{
    enum : int
    {
        home = -3,
        rack = -2,
        equaliser = -1,
        firstUnit = 0,
        lastUnit = 7
    };
}

/** The screen kinds: which menu tabs and lower strip show; a unit screen keeps the kind
    it was opened from. */
namespace ScreenKind
{
    enum : int
    {
        home = 0,
        equaliser = 1,
        rack = 2
    };
}
