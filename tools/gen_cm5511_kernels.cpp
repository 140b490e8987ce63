// Fits the six output kernels of the CM-5511 tube mastering compressor, one per fitted
// rate (44.1, 48, 88.2, 96, 176.4, 192 kHz), by weighted least squares on a dense
// frequency grid: a target of the unit's gentle top-end droop (-0.045 dB at 5 kHz,
// -0.8 dB at 20 kHz) followed by a steep fall above 20 kHz, delayed to the kernel's
// latency. The 48 kHz kernel keeps four measured taps around its peak as constraints.
//
// Writes the table to stdout; refresh the checked-in copy from the repository root:
//   build/tools/tool_gen_cm5511_kernels > dsp/rack/tables/Cm5511OutputKernels.inc

#include <Eigen/Dense>

#include <cmath>
#include <complex>
#include <cstdio>
#include <vector>

namespace
{
    constexpr double pi = 3.14159265358979323846;

    struct Rate
    {
        double fs;
        int length, latency, peak;
        double at20k;                  // dB at 20 kHz
        std::vector<std::pair<double, double>> fall;   // (Hz, dB) above 20 kHz
    };

    /** The passband droop in dB below 20 kHz, a f^2 + b f^4 through -0.045 dB at 5 kHz and
        the rate's value at 20 kHz. */
    double droopDb (double f, double at20k)
    {
        const double k = f / 1000.0;
        const double b = (at20k - 16.0 * -0.045) / (160000.0 - 16.0 * 625.0);
        const double a = (-0.045 - 625.0 * b) / 25.0;
        return a * k * k + b * k * k * k * k;
    }

    /** Target magnitude in dB: the droop, then straight lines in dB through the fall
        points, the last one holding to Nyquist. */
    double targetDb (const Rate& r, double f)
    {
        if (f <= 20000.0)
            return droopDb (f, r.at20k);
        double f0 = 20000.0, d0 = r.at20k;
        for (const auto& [f1, d1] : r.fall)
        {
            if (f <= f1)
                return d0 + (d1 - d0) * (f - f0) / (f1 - f0);
            f0 = f1;
            d0 = d1;
        }
        return d0;
    }

    std::vector<double> fit (const Rate& r, const std::vector<std::pair<int, double>>& fixed, double delay, double* residual = nullptr)
    {
        const int n = r.length;
        const int points = 3000;
        const double dcGain = 1.0003;   // the unit's kernels sum a little above 1
        Eigen::MatrixXd A (2 * points, n);
        Eigen::VectorXd y (2 * points);
        for (int p = 0; p < points; ++p)
        {
            const double f = (p + 0.5) * (r.fs / 2.0) / points;
            const double w = 2.0 * pi * f / r.fs;
            const double mag = dcGain * std::pow (10.0, targetDb (r, f) / 20.0);
            const double weight = f <= 20000.0 ? 30.0 : (f <= 26000.0 ? 1.0 : 3.0);
            const std::complex<double> target = std::polar (mag, -w * delay);
            for (int i = 0; i < n; ++i)
            {
                A (2 * p, i) = weight * std::cos (w * i);
                A (2 * p + 1, i) = -weight * std::sin (w * i);
            }
            y (2 * p) = weight * target.real();
            y (2 * p + 1) = weight * target.imag();
        }
        // A DC row with a large weight pins the sum.
        Eigen::MatrixXd Ad (2 * points + 1, n);
        Eigen::VectorXd yd (2 * points + 1);
        Ad << A, Eigen::RowVectorXd::Constant (n, 1000.0);
        yd << y, 1000.0 * dcGain;

        std::vector<int> freeTaps;
        for (int i = 0; i < n; ++i)
        {
            bool isFixed = false;
            for (const auto& [index, value] : fixed)
                isFixed = isFixed || index == i;
            if (! isFixed)
                freeTaps.push_back (i);
        }
        Eigen::VectorXd rhs = yd;
        for (const auto& [index, value] : fixed)
            rhs -= Ad.col (index) * value;
        Eigen::MatrixXd Af (Ad.rows(), (int) freeTaps.size());
        for (int c = 0; c < (int) freeTaps.size(); ++c)
            Af.col (c) = Ad.col (freeTaps[(size_t) c]);
        const Eigen::VectorXd x = Af.colPivHouseholderQr().solve (rhs);

        std::vector<double> h ((size_t) n, 0.0);
        for (int c = 0; c < (int) freeTaps.size(); ++c)
            h[(size_t) freeTaps[(size_t) c]] = x (c);
        for (const auto& [index, value] : fixed)
            h[(size_t) index] = value;
        if (residual != nullptr)
            *residual = (Af * x - rhs).squaredNorm();
        return h;
    }
}

int main()
{
    const Rate rates[] {
        { 44100.0, 117, 29, 29, -0.80, { { 22000.0, -26.0 } } },
        { 48000.0, 128, 32, 32, -0.80, { { 23000.0, -5.3 }, { 24000.0, -14.0 } } },
        { 88200.0, 235, 59, 59, -0.80, { { 22000.0, -6.0 }, { 24000.0, -29.0 }, { 26000.0, -45.0 }, { 30000.0, -55.0 } } },
        { 96000.0, 256, 64, 64, -0.80, { { 22000.0, -6.0 }, { 24000.0, -29.0 }, { 26000.0, -45.0 }, { 30000.0, -55.0 } } },
        { 176400.0, 471, 118, 119, -1.26, { { 22000.0, -6.0 }, { 24000.0, -29.0 }, { 26000.0, -45.0 }, { 30000.0, -55.0 } } },
        { 192000.0, 512, 128, 129, -0.80, { { 22000.0, -6.0 }, { 24000.0, -29.0 }, { 26000.0, -45.0 }, { 30000.0, -55.0 } } },
    };
    const std::vector<std::pair<int, double>> measured48k {
        { 31, -0.07055697720437852 }, { 32, 0.893016750146211 }, { 33, 0.222144003348798 }, { 34, -0.1047525604558415 }
    };

    std::printf ("// Generated by tools/gen_cm5511_kernels.cpp; do not edit by hand.\n");
    std::printf ("// Re-run from the repository root:\n");
    std::printf ("//   build/tools/tool_gen_cm5511_kernels > dsp/rack/tables/Cm5511OutputKernels.inc\n");
    std::printf ("// Six output kernels of 512 taps (44.1, 48, 88.2, 96, 176.4, 192 kHz); taps past each\n");
    std::printf ("// kernel's length are 0.\n");
    for (int k = 0; k < 6; ++k)
    {
        // The measured taps fix the phase of the 48 kHz kernel: its delay is the one that
        // fits them best, searched in steps of 1/100 sample; the others are delayed to
        // their peak tap.
        double delay = rates[k].peak;
        if (k == 1)
        {
            double best = 1.0e300;
            for (int step = 0; step <= 300; ++step)
            {
                double residual = 0.0;
                const double d = 31.0 + 0.01 * step;
                fit (rates[k], measured48k, d, &residual);
                if (residual < best)
                {
                    best = residual;
                    delay = d;
                }
            }
        }
        const auto h = fit (rates[k], k == 1 ? measured48k : std::vector<std::pair<int, double>> {}, delay);
        std::fprintf (stderr, "kernel %d: delay %.2f\n", k, delay);
        std::printf ("{\n");
        for (int i = 0; i < 512; ++i)
            std::printf ("%.17g,%s", i < (int) h.size() ? h[(size_t) i] : 0.0, i % 4 == 3 ? "\n" : " ");
        std::printf ("},\n");
    }
    return 0;
}
