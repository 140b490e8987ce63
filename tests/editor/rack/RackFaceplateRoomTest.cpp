// Every kind's faceplate keeps its labels and controls apart and fits its bay: no two of
// its knobs, switches, displays, captions, scale labels and switch labels overlap (from
// where their pixels fall), and all of them lie on the faceplate.

#include "RackTestSupport.h"

#include "editor/rack/RackNames.h"
#include "processor/RackServices.h"

#include <gtest/gtest.h>

namespace
{
    /** Whether two items' pixels meet: rectangles by their areas, a knob by its circle. */
    bool overlap (const FaceplateItem& a, const FaceplateItem& b)
    {
        if (! a.area.intersects (b.area))
            return false;
        if (a.round && b.round)
            return a.area.getCentre().getDistanceFrom (b.area.getCentre()) < (a.area.getWidth() + b.area.getWidth()) * 0.5f;
        if (! a.round && ! b.round)
            return true;
        const auto& circle = a.round ? a.area : b.area;
        const auto& box = a.round ? b.area : a.area;
        const auto c = circle.getCentre();
        const juce::Point<float> nearest (juce::jlimit (box.getX(), box.getRight(), c.x), juce::jlimit (box.getY(), box.getBottom(), c.y));
        return nearest.getDistanceFrom (c) < circle.getWidth() * 0.5f;
    }

    juce::String describe (const FaceplateItem& item)
    {
        const auto r = item.area;
        return item.what + " (" + juce::String (r.getX(), 1) + ", " + juce::String (r.getY(), 1) + ", " + juce::String (r.getWidth(), 1)
               + " x " + juce::String (r.getHeight(), 1) + ")";
    }
}

TEST (RackFaceplateRoom, NoTwoLabelsOrControlsOfAnyKindOverlapAndAllFitTheBay)
{
    for (int kind = 1; kind <= lastModuleKind; ++kind)
    {
        racktest::Rig rig;
        ASSERT_EQ (rig.processor->bayOperations.insertModuleWithDefaults (0, kind), 0) << kind;
        RackModule m (*rig.processor, 0, kind, isTwoUnitKind (kind), false);
        racktest::ticks (m, 1);   // the model-dependent labels
        const auto items = faceplateItems (m);
        ASSERT_FALSE (items.empty()) << kind;
        const juce::Rectangle<float> plate (0.0f, 0.0f, (float) m.width(), (float) RackModule::height);
        const juce::String name = moduleModelCode ((unsigned) kind);
        for (size_t i = 0; i < items.size(); ++i)
        {
            EXPECT_TRUE (plate.contains (items[i].area)) << name << ": " << describe (items[i]) << " leaves the faceplate";
            for (size_t j = i + 1; j < items.size(); ++j)
                EXPECT_FALSE (overlap (items[i], items[j]))
                    << name << ": " << describe (items[i]) << " overlaps " << describe (items[j]);
        }
    }
}

// The faceplate of the kind the collisions were seen on, for the eye.
TEST (RackFaceplateRoom, TheMicPreFaceplateForTheEye)
{
    racktest::Rig rig;
    ASSERT_EQ (rig.processor->bayOperations.insertModuleWithDefaults (0, ModuleKind::nv73), 0);
    RackModule m (*rig.processor, 0, ModuleKind::nv73, true, false);
    racktest::ticks (m, 1);
    editortest::saveScreenshot (m.renderSnapshot (3.0f), "rack-room-nv73.png");
}
