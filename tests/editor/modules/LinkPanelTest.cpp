// The LINKS panel as it is built: no edition shows it, so it is checked directly: it starts
// with the cable overlay's gesture state (a panel and an overlay over the same strip must
// agree on what "no gesture yet" means), lists no rows, and its two actions do what its
// owner installed and nothing while unset.

#include "LinkRig.h"
#include "editor/modules/LinkPanel.h"

#include <gtest/gtest.h>

using namespace editortest;

TEST (LinkPanel, StartsWithTheCableOverlaysGestureState)
{
    LinkRig rig;
    LinkPanel panel (*rig.processor, rig.strip);
    const auto& s = panel.interaction;
    const auto& layer = rig.layer;

    EXPECT_EQ (s.draggingCable, layer.dragging);
    EXPECT_EQ (s.dragFromOutput, layer.dragFromOutput);
    EXPECT_TRUE (s.dragFromOutput) << "a new cable leaves an output";
    EXPECT_EQ (s.dragJack, layer.dragKind);
    EXPECT_EQ (s.pointer, layer.dragPoint);
    EXPECT_FLOAT_EQ (s.newAmount, layer.dragAmount);
    EXPECT_FLOAT_EQ (s.newAmount, 0.5f);
    EXPECT_EQ (s.draggingAmount, layer.adjusting);
    EXPECT_EQ (s.adjusting.out, layer.adjustLink.out);
    EXPECT_EQ (s.adjusting.sb, -1) << "no source band";
    EXPECT_EQ (s.adjusting.in, layer.adjustLink.in);
    EXPECT_EQ (s.adjusting.db, -1) << "no target band";
    EXPECT_FLOAT_EQ (s.adjusting.amt, layer.adjustLink.amt);
    EXPECT_EQ (s.hoverJack, -1);
    EXPECT_FALSE (s.hovering);
    EXPECT_EQ (s.hoverCable, layer.hoverCable);
    EXPECT_TRUE (s.hint.isEmpty());

    EXPECT_EQ (&panel.processor, rig.processor.get());
    EXPECT_EQ (&panel.devicePanel, &rig.strip);
    EXPECT_TRUE (panel.groups.empty());
    EXPECT_TRUE (panel.shownJacks.empty());
    EXPECT_FALSE (panel.laidOut);
    EXPECT_TRUE (panel.getTooltip().isEmpty()) << "the owner sets its tooltip";
}

TEST (LinkPanel, ItsToggleAndCloseActionsRunWhatTheOwnerInstalled)
{
    LinkRig rig;
    LinkPanel panel (*rig.processor, rig.strip);
    EXPECT_FALSE ((bool) panel.onToggle);
    EXPECT_FALSE ((bool) panel.onClose);
    panel.toggle();   // nothing installed: nothing happens
    panel.close();

    // As an owner keeps its LINKS flag: the toggle inverts it, close clears it.
    bool open = false;
    int repaints = 0;
    panel.onToggle = [&] { open = ! open; ++repaints; };
    panel.onClose = [&] { open = false; ++repaints; };
    panel.toggle();
    EXPECT_TRUE (open);
    panel.toggle();
    EXPECT_FALSE (open);
    panel.toggle();
    panel.close();
    EXPECT_FALSE (open);
    panel.close();
    EXPECT_FALSE (open) << "closing a closed panel keeps it closed";
    EXPECT_EQ (repaints, 5);
}
