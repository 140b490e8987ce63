#pragma once

/** The SK-1's static level response: the output peak level in dB of a settled 1 kHz sine
    through the engine at 48 kHz, for 21 saturation amounts (0, 0.05, ..., 1) by 25 input
    levels (-60, -57, ..., +12 dB peak). Measured from the engine by
    tools/gen_sk1_level_table.cpp and checked in (dsp/rack/tables/Sk1LevelTable.inc); a
    test measures the engine again and holds every entry to it, so a curve drawn from it
    agrees with what the bay plays. Constant data: any thread. */
struct Sk1LevelTable
{
    static constexpr int rows = 21, columns = 25;
    static constexpr double firstLevelDb = -60.0, levelStepDb = 3.0;
    double levelDb[rows][columns] {};
};

const Sk1LevelTable& sk1LevelTable();

/** One entry measured afresh: the settled output level in dB of a 1 kHz sine at
    `inputDb` through a fresh SK-1 at `saturation` (what the generator and the test run;
    allocates, about a millisecond each). */
double sk1MeasuredLevelDb (double saturation, double inputDb);
