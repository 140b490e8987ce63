#pragma once

/** The STARDRIFT's fitted data, in single precision as fitted. The unit screen's transfer
    curve reads the same ratio rows. */
namespace stardrift
{
    /** Input knob 0, 0.2625, ..., 10.5, in dB. */
    inline constexpr float inputTaper[41] {
        -48.77571f, -30.2714f, -24.82733f, -21.5364f, -18.59751f, -14.76357f, -12.17449f, -10.22693f,
        -8.589536f, -7.132414f, -5.913644f, -4.871242f, -4.021737f, -3.304748f, -2.654897f, -2.060597f,
        -1.51344f, -1.007079f, -0.5364801f, -0.09714353f, 1.985694f, 3.61789f, 4.922896f, 6.080772f,
        7.413675f, 8.568085f, 9.608507f, 10.57098f, 11.47761f, 12.36628f, 13.25485f, 14.16961f, 15.12655f,
        16.12995f, 17.19867f, 18.13313f, 19.04274f, 20.02836f, 21.10988f, 21.21967f, 21.21967f };

    /** Output knob 0, 0.2625, ..., 10.5, in dB. */
    inline constexpr float outputTaper[41] {
        -79.74105f, -32.08487f, -26.08228f, -22.56647f, -19.65288f, -16.20737f, -13.74962f, -11.83613f,
        -10.2923f, -9.014727f, -7.89992f, -6.913197f, -6.109615f, -5.431713f, -4.802908f, -4.215877f,
        -3.690892f, -3.203061f, -2.741178f, -2.302622f, -0.1847929f, 1.581777f, 3.049069f, 4.321743f,
        5.527247f, 6.586865f, 7.530067f, 8.464778f, 9.461037f, 10.35469f, 11.16587f, 12.15303f, 13.23886f,
        14.20391f, 15.07237f, 16.1953f, 17.30621f, 18.29101f, 19.17543f, 19.25578f, 19.25578f };

    /** Attack knob 0, 1, ..., 10, in ms. */
    inline constexpr float attackTimes[11] {
        0.09682015f, 0.1128187f, 0.2750816f, 0.6152332f, 1.134747f, 1.989414f, 2.316597f, 4.095822f,
        8.474502f, 17.51445f, 17.6215f };

    /** Release knob 0, 1, ..., 10, in ms. */
    inline constexpr float releaseTimes[11] {
        10.35245f, 13.36247f, 37.70901f, 53.16739f, 67.88284f, 102.8107f, 203.0156f, 391.762f, 555.126f,
        673.2253f, 673.3524f };
}

/** One distortion character: the polynomial's square and cube and the soft clip after it. */
struct StardriftDistortionFit
{
    float quadratic, cubic, softClipLevelDb, softClipSharpness;
};

/** "Norm", "Dist 2", "Dist 3". */
inline constexpr StardriftDistortionFit stardriftDistortionFits[3] {
    { 0.003781516f, 0.03238308f, 39.99999f, 47.45192f },
    { -0.006614659f, -0.06845346f, 39.8504f, 58.87404f },
    { -0.01300881f, -0.2722403f, -6.049098f, 9.93893f } };

/** One compressing ratio: threshold in dB, the knee at -12, -9, ..., +12 dB over it and its
    scale, time multipliers of the first envelope, the second envelope's times in ms and
    the blend of the two. */
struct StardriftRatioFit
{
    float threshold, kneeFactor;
    float knee[9];
    float attackMultiplier, releaseMultiplier;
    float envelopeBRise, envelopeBFall, blend;
};

/** "2:1", "3:1", "4:1", "6:1", "10:1", "20:1", "Nuke" (ratio choices 1..7; "1:1" does not
    compress). */
inline constexpr StardriftRatioFit stardriftRatioFits[7] {
    { -17.57904f, 0.6927134f,
      { 0.00796849f, 0.3305298f, 0.3305298f, 2.317595f, 2.93173f, 6.015782f, 9.435173f, 9.435173f, 18.28613f },
      3.073808f, 1.395801f, 474.4808f, 812.1935f, 0.2685458f },
    { -17.64007f, 0.7800121f,
      { 0.0001363039f, 0.0002070782f, 0.0002070782f, 0.9905218f, 0.9905218f, 4.346593f, 8.377727f, 10.88198f, 15.32963f },
      1.341329f, 1.290804f, 442.801f, 873.0679f, 0.2491573f },
    { -17.99781f, 0.8400179f,
      { 0.2788046f, 0.2788046f, 0.2788046f, 1.112114f, 1.112114f, 4.437857f, 8.452872f, 10.8647f, 14.61837f },
      0.7610792f, 1.241149f, 263.4474f, 1045.382f, 0.1731813f },
    { -15.91454f, 0.9207904f,
      { 0.8405066f, 0.8405066f, 0.8405066f, 1.266558f, 2.713614f, 4.49019f, 8.58151f, 11.80972f, 14.88608f },
      0.4759588f, 1.208701f, 154.5995f, 1008.714f, 0.1705629f },
    { -15.56333f, 0.8666008f,
      { 1.23018f, 1.23018f, 1.23018f, 2.535851f, 6.463487f, 8.246713f, 12.55839f, 16.013f, 19.5388f },
      0.2104827f, 0.7802106f, 10.02561f, 1057.095f, 0.2403428f },
    { -16.61515f, 0.9118707f,
      { 5.729959e-15f, 6.085153e-15f, 3.033256e-14f, 1.104194e-12f, 1.065004e-05f, 3.193314f, 6.669846f, 9.120194f, 13.36669f },
      0.2479157f, 1.350019f, 5.00268f, 666.3894f, 0.1894008f },
    { -14.99773f, 0.9226063f,
      { 0.1195443f, 0.1195443f, 0.3649753f, 1.395604f, 5.538558f, 7.796662f, 11.39208f, 15.2388f, 18.17376f },
      0.2000031f, 1.30635f, 5.042269f, 883.7857f, 0.1396367f } };
