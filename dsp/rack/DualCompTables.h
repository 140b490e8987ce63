#pragma once

/** The Dual Comp's fitted data, in single precision as fitted (the side-chain corners in
    double). The unit and rack screens draw the transfer curve from the same values. */
namespace dualcomp
{
    /** Input knob 0, 0.05, ..., 1: half of the input drive in dB. */
    inline constexpr float inputTaper[21] {
        -12.41464f, -11.16777f, -9.909406f, -8.746167f, -7.479478f, -6.207395f, -4.932598f, -3.751757f,
        -2.47105f, -1.186608f, 0.0f, 1.188769f, 2.478251f, 3.768637f, 4.961137f, 6.154056f, 7.447662f,
        8.741416f, 9.835255f, 11.0273f, 12.21765f };

    /** Input knob 0, 0.05, ..., 1: the net level of mode "Out" in dB. */
    inline constexpr float outModeInputTaper[21] {
        -12.31465f, -11.08528f, -9.842242f, -8.691325f, -7.436335f, -6.174413f, -4.908418f, -3.734659f,
        -2.460634f, -1.181969f, 0.0f, 0.765766f, 1.613842f, 2.441781f, 3.148296f, 3.926138f, 4.668449f,
        5.366072f, 5.901676f, 6.442788f, 6.843374f };

    /** Output knob 0, 0.05, ..., 1, in dB. */
    inline constexpr float outputTaper[21] {
        -23.60413f, -21.43129f, -19.18122f, -16.87656f, -14.52499f, -12.1371f, -9.723047f, -7.287291f,
        -4.836527f, -2.373128f, 0.0f, 2.379663f, 4.863698f, 7.351542f, 9.842533f, 12.33562f, 14.83061f,
        17.32691f, 19.82392f, 22.32187f, 24.82017f };

    /** The level offset of the release knob in dB at positions 1, 3, 5, 7, 9, 11. */
    inline constexpr float releaseOffset[6] { -1.20568f, -0.61468f, -0.02368f, 0.56832f, 1.16132f, 1.65532f };

    /** The level offset of the attack steps 1..11 in dB, for "Comp 1", "Comp 2", "Limit". */
    inline constexpr float attackOffset[3][11] {
        { 0.694f, 0.495f, 0.198f, 0.0f, -0.593f, -0.692f, -1.187f, -1.977f, -2.668f, -3.555f, -7.966f },
        { 0.496f, 0.397f, 0.397f, 0.0f, -0.297f, -0.593f, -1.187f, -1.583f, -2.274f, -2.669f, -3.556f },
        { 0.595f, 0.496f, 0.198f, 0.0f, -1.088f, -2.471f, -2.668f, -3.162f, -3.457f, -5.621f, -7.969f } };

    /** The output trim in dB of "Out", "Comp 1", "Comp 2", "Limit". */
    inline constexpr float modeTrim[4] { -2.707552f, -0.03805408f, 0.2624476f, 0.1624476f };

    /** The side gain at width 0, 0.5, 1, 1.5, 2. */
    inline constexpr float widthFactor[5] { 0.0f, 0.674f, 1.0f, 1.27f, 1.49f };

    /** The designed high-pass corners in Hz of the side-chain choices "40 Hz" .. "320 Hz". */
    inline constexpr double sidechainCorner[5] {
        35.84934956187216, 63.55188859012079, 90.35513022837492, 140.02026593139863, 240.67884071138684 };
}

/** The gain computer of one compressor mode: threshold in dB, ratio, times in ms and the
    knee at -12, -9, ..., +12 dB over the threshold. The attack and release columns are
    fitted values and do not rise monotonically. */
struct DualCompModeFit
{
    float threshold, ratio, smoothingTime;
    float attack[11];
    float release[11];
    float knee[9];
};

/** "Comp 1", "Comp 2", "Limit" (modes 1, 2, 3). */
inline constexpr DualCompModeFit dualCompModeFits[3] {
    { -16.80167f, 3.140847f, 0.1012821f,
      { 1.290901f, 2.877944f, 5.664196f, 2.952676f, 16.35443f, 5.144641f, 28.61495f, 42.04287f, 56.8117f, 72.78719f, 157.6248f },
      { 45.68736f, 68.05399f, 122.3561f, 190.3007f, 267.9608f, 359.781f, 424.8866f, 565.0906f, 678.2256f, 785.3541f, 967.051f },
      { 0.002699366f, 0.004507937f, 0.009947955f, 0.3765046f, 1.311348f, 4.331009f, 6.043148f, 10.28663f, 11.72952f } },
    { -17.11812f, 3.597973f, 0.2318534f,
      { 0.319213f, 2.065487f, 2.498093f, 1.622135f, 10.86652f, 15.88531f, 27.40765f, 35.52981f, 51.02293f, 59.66188f, 40.02765f },
      { 133.2313f, 112.6384f, 113.7534f, 122.5376f, 150.5972f, 180.6347f, 238.2434f, 325.0922f, 446.8722f, 601.7956f, 857.0393f },
      { 0.000009850274f, 0.003005078f, 0.003005078f, 0.1979603f, 0.8690709f, 3.867848f, 6.406419f, 10.71034f, 10.71034f } },
    { -17.68994f, 10.54256f, 0.3677535f,
      { 2.879209f, 1.805668f, 9.566924f, 8.444047f, 46.55165f, 119.9118f, 138.6269f, 177.2518f, 202.5818f, 399.7589f, 450.0674f },
      { 95.18613f, 104.6558f, 205.4731f, 193.1646f, 261.8823f, 327.8268f, 409.7919f, 500.725f, 598.9472f, 692.5384f, 846.3287f },
      { 0.0003675113f, 0.02250996f, 0.02250996f, 0.02250996f, 0.07677544f, 4.133603f, 6.007667f, 8.622531f, 8.622531f } } };
