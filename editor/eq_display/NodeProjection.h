#pragma once

#include <juce_graphics/juce_graphics.h>

/** Where a band's node lies on screen in the active 3D view: what the model asks of the
    scene's camera without knowing it (the camera reads the model; the display connects the
    two). */
class NodeProjection
{
public:
    /** The screen point of the band's node at its depth. */
    virtual juce::Point<float> nodeAnchor3D (int band) const noexcept = 0;

protected:
    NodeProjection() = default;
    NodeProjection (const NodeProjection&) = default;
    NodeProjection& operator= (const NodeProjection&) = default;
    ~NodeProjection() = default;
};
