#include "AudioFilters.h"

#include <cmath>

namespace sondegen {

namespace {
constexpr double kPi = 3.14159265358979323846;
}

OnePole::OnePole(double cornerHz, bool highpass) : highpass_(highpass) {
    const double rc = 1.0 / (2 * kPi * cornerHz);
    const double dt = 1.0 / kAudioRate;
    a_ = highpass ? rc / (rc + dt) : dt / (rc + dt);
}

double OnePole::operator()(double x) {
    prevOut_ = highpass_ ? a_ * (prevOut_ + x - prevIn_) : prevOut_ + a_ * (x - prevOut_);
    prevIn_ = x;
    return prevOut_;
}

Lowpass::Lowpass(double cornerHz, int order) {
    if (order <= 1) {
        rc_.emplace_back(cornerHz, false);
        return;
    }
    const double w0 = 2 * kPi * cornerHz / kAudioRate;
    const double cosW = std::cos(w0);
    // The pole pairs of the analogue prototype (angles from the negative real axis; an odd
    // order has one pole on the axis); their quality factors make the cascade flat.
    for (int k = 1; k <= order / 2; ++k) {
        const double angle = kPi * (2 * k - 1 + order % 2) / (2.0 * order);
        const double q = 1.0 / (2 * std::cos(angle));
        const double alpha = std::sin(w0) / (2 * q);
        const double a0 = 1 + alpha;
        Section s{};
        s.b0 = s.b2 = (1 - cosW) / 2 / a0;
        s.b1 = (1 - cosW) / a0;
        s.a1 = -2 * cosW / a0;
        s.a2 = (1 - alpha) / a0;
        sections_.push_back(s);
    }
    if (order % 2 == 1) {
        // The real pole, bilinear with the same pre-warping.
        const double k = std::tan(w0 / 2);
        Section s{};
        s.b0 = s.b1 = k / (1 + k);
        s.b2 = 0;
        s.a1 = (k - 1) / (1 + k);
        s.a2 = 0;
        sections_.push_back(s);
    }
}

double Lowpass::operator()(double x) {
    if (!rc_.empty()) return rc_[0](x);
    for (Section& s : sections_) {
        // Transposed direct form II.
        const double y = s.b0 * x + s.z1;
        s.z1 = s.b1 * x - s.a1 * y + s.z2;
        s.z2 = s.b2 * x - s.a2 * y;
        x = y;
    }
    return x;
}

}  // namespace sondegen
