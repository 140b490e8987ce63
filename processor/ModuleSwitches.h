#pragma once

#include <array>
#include <cstdint>

class TAVIAudioProcessor;

/** The processor's module switches (band module strip and global modules), 0 or 1 each:
    the automation lanes switch a module off over their off ranges. */
inline constexpr int moduleSwitchCount = 48;
using ModuleSwitches = std::array<std::uint8_t, moduleSwitchCount>;

/** The module ids of the strip's built-in cards, which the audio road switches on and
    off; `count` of them (the AUTOMATION card's copies take the ids after). */
namespace ModuleId
{
    enum : int
    {
        dynamics = 0,
        sideChain = 1,
        phase = 2,
        band = 3,
        output = 4,
        processing = 5,
        automation = 6,
        harmonics = 7,
        resonance = 8,
        unmask = 9,
        tonalTransient = 10,
        envelope = 11,
        target = 12,
        saturation = 13,
        widener = 14,
        spectral = 15,
        count
    };
}

/** Whether the module is switched on; ids outside 0..47 never are. */
bool isModuleActive (const TAVIAudioProcessor&, int moduleId) noexcept;
bool isModuleActive (const ModuleSwitches&, int moduleId) noexcept;
