#pragma once

/** Constants shared by the band designs. */
namespace designconst
{
    inline constexpr double pi = 3.14159265358979323846;
    inline constexpr double sqrtHalf = 0.7071067811865476;
}
