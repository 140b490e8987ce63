#pragma once

/** The SK-1's static level response: the output peak level in dB of a settled 1 kHz sine
    through the engine at 48 kHz, for 21 saturation amounts (0, 0.05, ..., 1) by 25 input
    levels (-60, -57, ..., +12 dB peak). It is measured from the engine itself, so a curve
    drawn from it agrees with what the bay plays. Built once per process on first use
    (about 0.3 s of engine time, two levels a run); the call that builds it allocates, so it belongs on the
    message thread, never on the audio thread. */
struct Sk1LevelTable
{
    static constexpr int rows = 21, columns = 25;
    static constexpr double firstLevelDb = -60.0, levelStepDb = 3.0;
    double levelDb[rows][columns] {};
};

const Sk1LevelTable& sk1LevelTable();

/** One entry measured afresh: the settled output level in dB of a 1 kHz sine at
    `inputDb` through a fresh SK-1 at `saturation`. */
double sk1MeasuredLevelDb (double saturation, double inputDb);
