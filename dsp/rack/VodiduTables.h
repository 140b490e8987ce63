#pragma once

/** The VODIDU's fitted data. The tapers and the side-chain knob are single precision as
    fitted; the mode tones are double precision. */
namespace vodidu
{
    /** "Input" 0, 1, ..., 20, in dB. */
    inline constexpr float inputTaper[21] {
        -17.86f, -15.68f, -13.5f, -11.68f, -9.86f, -8.155f, -6.45f, -4.815f, -3.18f, -1.59f, 0.0f, 1.545f,
        3.09f, 4.605f, 6.12f, 7.605f, 9.09f, 10.555f, 12.02f, 13.46f, 14.9f };

    /** "Output" 0, 1, ..., 20, in dB. */
    inline constexpr float outputTaper[21] {
        -10.28f, -7.595f, -4.91f, -4.045f, -3.18f, -2.55f, -1.92f, -1.405f, -0.89f, -0.445f, 0.0f, 0.39f,
        0.78f, 1.135f, 1.49f, 1.815f, 2.14f, 2.44f, 2.74f, 3.025f, 3.31f };

    /** "SC HPF": the side-chain peaking filter's frequency and gain at seven knob positions. */
    inline constexpr float sidechainKnob[7] { 0.0f, 0.2f, 0.4f, 0.55f, 0.7f, 0.85f, 1.0f };
    inline constexpr float sidechainHz[7] { 2458.669f, 2416.342f, 1945.314f, 387.4241f, 347.7205f, 411.8317f, 497.4316f };
    inline constexpr float sidechainDb[7] { -0.8047537f, -0.817226f, -0.8565153f, -1.121791f, -2.011077f, -3.007499f, -4.013144f };
}

/** The level and tone filters of one mode: "Off", "M", "V", "M+V". */
struct VodiduModeTone
{
    double modeGainDb;
    double highPassHz, highPassQ;
    double highShelfHz, highShelfQ, highShelfDb;
    double lowShelfHz, lowShelfQ, lowShelfDb;
    double firstOrderHz;
};

inline constexpr VodiduModeTone vodiduModeTones[4] {
    { 0.21447756692956943, 9.334996680533521, 1.597973505312507, 19811.39943010307, 0.4490240818212656,
      -1.1371064956015955, 39.14382785531385, 0.605939383012394, 5.978016221181744, 39.700034607386485 },
    { 1.076051462710892, 9.314620347958968, 1.5996753795952152, 2795.9071586739497, 0.20000000037848414,
      -1.0561244956807665, 38.67501448543588, 0.6250101015444571, 5.869550930715699, 39.99987511812963 },
    { 2.537000342806621, 9.314679326105212, 1.6001167648618801, 2794.570986536889, 0.20000000000014428,
      -1.0559270539242778, 38.6865564859678, 0.625231488229961, 5.8666006096375884, 39.99998161507507 },
    { 5.043299038146041, 9.315297998815964, 1.6002711632698812, 2794.2612411460723, 0.20000000022703923,
      -1.055463303618625, 38.684965637087025, 0.6252562323561781, 5.8651257624224495, 39.999883292902574 } };

/** The gain computer of one compressing mode. Times in ms; the knee at -12, -9, ..., +12 dB
    over the threshold; the release by "V Recovery" 0, 0.5, ..., 5; an RMS time of 0 means
    peak detection. */
struct VodiduModeFit
{
    float threshold, kneeFactor;
    float knee[9];
    float attackTime;
    float release[11];
    float envelopeBRise, envelopeBFall, blend;
    float rmsTime;
};

/** "M", "V", "M+V". */
inline constexpr VodiduModeFit vodiduModeFits[3] {
    { -16.60272f, 0.8385678f,
      { 0.2868388f, 0.2868388f, 0.2868388f, 0.2868388f, 3.768456f, 5.569031f, 5.569031f, 7.095167f, 11.95285f },
      0.05f,
      { 1245.231f, 1471.651f, 1471.651f, 1323.527f, 1323.527f, 895.8219f, 1085.15f, 623.6909f, 623.6909f, 34.78065f, 5.25605f },
      7.774461f, 19992.76f, 0.02970594f, 144.7829f },
    { -16.64182f, 1.032703f,
      { 0.1494033f, 0.6835067f, 0.8087235f, 0.8548142f, 2.416423f, 4.412709f, 6.871977f, 9.118538f, 10.26386f },
      0.6328346f,
      { 1421.21f, 1216.511f, 1216.511f, 836.4039f, 836.4039f, 496.7714f, 547.3762f, 62.74941f, 62.74941f, 25.61474f, 40.88131f },
      8.784592f, 19955.08f, 0.01587299f, 0.0f },
    { -20.77478f, 0.8488302f,
      { 2.423067f, 2.423067f, 2.423067f, 2.423067f, 2.423067f, 6.544673f, 6.544673f, 9.494862f, 12.24345f },
      0.2736321f,
      { 1503.798f, 1166.745f, 1166.745f, 970.8692f, 970.8692f, 244.3447f, 187.984f, 141.6928f, 141.6928f, 40.23376f, 44.20833f },
      5.000029f, 18741.32f, 0.01102751f, 0.0f } };
