#pragma once

class RackModule;

/** The layout of a kind's faceplate: places its knobs and switches through the
    faceplate's adders and sets its display, model readout, lamp and second-meter areas
    (and, for kinds with parameter sets or model-dependent scales, the variant knobs and
    `lastModel`). One per kind; `RackModule`'s constructor runs the one of its kind. */
using FaceplateLayout = void (*) (RackModule&);

/** The layout of a kind 1..43. Until a kind has a layout of its own it gets the general
    one: the kind's display in its place and one control per parameter of the kind, in
    table order, on a grid under the display. */
FaceplateLayout faceplateLayoutFor (int kind) noexcept;

/** The general layout, for any kind. */
void generalFaceplateLayout (RackModule&);
