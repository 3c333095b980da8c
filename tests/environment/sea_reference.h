// A direct row-column inverse DFT of the sea's half-spectrum packing, the reference the tests
// hold the library's complex-to-real transform to and the benchmark times it against.
#pragma once

#include <cmath>
#include <numbers>

#include "environment/sea.h"

namespace sea_reference {

constexpr int n = sea::grid_size;
constexpr int half = sea::half_size;

// The half spectrum: column i of row j, i = 0..N/2 (the last one zero as the sea packs it).
struct half_spectrum {
  double re[n][half + 1] = {};
  double im[n][half + 1] = {};
};

// The packed input the sea builds from its spectrum: h_t for the heights; -i (k / |k|) h_t for
// the displacement along x (axis 0) or z (axis 1).
inline void pack(const sea& s, int which, half_spectrum& x) {
  for (int i = 0; i < half; ++i) {
    for (int j = 0; j < n; ++j) {
      const double re = s.h_t[i][j][0], im = s.h_t[i][j][1];
      if (which < 0) {
        x.re[j][i] = re;
        x.im[j][i] = im;
        continue;
      }
      const double p = i - half, q = j - half;
      const double k = (which == 0 ? p : q) / std::sqrt(p * p + q * q);
      x.re[j][i] = k * im;
      x.im[j][i] = -k * re;
    }
  }
}

// out[z][x] = Re Y[z][0] + 2 sum_{i=1..31} Re(Y[z][i] e^(2 pi i ix/N)) + Re Y[z][N/2] (-1)^x,
// with Y[z][i] = sum_j X[j][i] e^(2 pi i jz/N): columns 0 and N/2 taken by their real part.
inline void inverse(const half_spectrum& x, double (&out)[n][n]) {
  static double c[n], s[n];
  for (int k = 0; k < n; ++k) {
    c[k] = std::cos(2.0 * std::numbers::pi * k / n);
    s[k] = std::sin(2.0 * std::numbers::pi * k / n);
  }
  static double yr[n][half + 1], yi[n][half + 1];
  for (int z = 0; z < n; ++z) {
    for (int i = 0; i <= half; ++i) {
      double r = 0.0, m = 0.0;
      for (int j = 0; j < n; ++j) {
        const int t = (j * z) % n;
        r += x.re[j][i] * c[t] - x.im[j][i] * s[t];
        m += x.re[j][i] * s[t] + x.im[j][i] * c[t];
      }
      yr[z][i] = r;
      yi[z][i] = m;
    }
  }
  for (int z = 0; z < n; ++z) {
    for (int xi = 0; xi < n; ++xi) {
      double v = yr[z][0] + yr[z][half] * ((xi & 1) ? -1.0 : 1.0);
      for (int i = 1; i < half; ++i) {
        const int t = (i * xi) % n;
        v += 2.0 * (yr[z][i] * c[t] - yi[z][i] * s[t]);
      }
      out[z][xi] = v;
    }
  }
}

}  // namespace sea_reference
