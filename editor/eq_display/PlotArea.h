#pragma once

/** Where the plot lies in the display: 10 px in from the left and from the top, 114 px in
    from the right (the gain scale's room) and 22 px up from the bottom (the frequency
    scale's). The functions take the display's width or height in the caller's type (int,
    float or double) and return the plot's in the same type. */
namespace PlotArea
{
    constexpr int left = 10, top = 10, rightMargin = 114, bottomMargin = 22;
    /** The plot's left and top edges as the painters' float coordinates. */
    constexpr float leftEdge = (float) left, topEdge = (float) top;

    /** The plot's width: the display's less both side margins. */
    template<typename T>
    constexpr T width (T displayWidth) noexcept
    {
        return displayWidth - (T) (left + rightMargin);
    }

    /** The plot's height: the display's less the top and bottom margins. */
    template<typename T>
    constexpr T height (T displayHeight) noexcept
    {
        return displayHeight - (T) (top + bottomMargin);
    }

    /** The plot's right edge. */
    template<typename T>
    constexpr T right (T displayWidth) noexcept
    {
        return displayWidth - (T) rightMargin;
    }

    /** The plot's bottom edge. */
    template<typename T>
    constexpr T bottom (T displayHeight) noexcept
    {
        return displayHeight - (T) bottomMargin;
    }
}
