// The sea's per-frame transform: the spectrum at the wave time, packed into the half-spectrum
// layout of FFTW 2's in-place complex-to-real transform, three inverse transforms (heights and
// the two horizontal displacements), and the sample normals and maps built from the heights.
#include <rfftw.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "environment/sea.h"

namespace {

constexpr int n = sea::grid_size;
constexpr int half = sea::half_size;
constexpr int stride = sea::row_doubles;

// The packing puts wave index -N/2 at column 0, which shifts the output by half a period on
// each axis: the samples of one parity change sign. The factor is applied with it.
void correct_parity(double* data, int negated_parity, double factor) {
  for (int z = 0; z < n; ++z) {
    double* row = data + z * stride;
    for (int x = 0; x < n; ++x) {
      row[x] *= ((x + z) & 1) == negated_parity ? -factor : factor;
    }
  }
}

}  // namespace

void sea::transform(double* data) {
  // The packing fills half-indices 0..N/2-1 only. The transform leaves its output in the last
  // one, which would otherwise feed the next frame's input.
  for (int j = 0; j < n; ++j) {
    data[j * stride + n] = 0.0;
    data[j * stride + n + 1] = 0.0;
  }
  rfftwnd_one_complex_to_real(static_cast<rfftwnd_plan>(plan),
                              reinterpret_cast<fftw_complex*>(data), nullptr);
}

void sea::update_fft() {
  if (!plan) return;  // no spectrum before the first reset
  const double t = wave_time;
  for (int i = 0; i < half; ++i) {
    for (int j = 0; j < n; ++j) {
      // h(k) e^(iwt) + conj(h(-k)) e^(-iwt): the two waves of k and -k, a real field.
      const double w = omega[i][j] * t;
      const double cs = std::cos(w), sn = std::sin(w);
      const double a = h0[i][j][0], b = h0[i][j][1];
      const double c = h0[n - i][n - j][0], d = h0[n - i][n - j][1];
      const double re = (c * cs - d * sn) + (a * cs - b * sn);
      const double im = (-c * sn - d * cs) + (a * sn + b * cs);
      h_t[i][j][0] = re;
      h_t[i][j][1] = im;
      height_field[j * stride + 2 * i] = re;
      height_field[j * stride + 2 * i + 1] = im;
    }
  }
  transform(height_field);
  correct_parity(height_field, 1, 1.0);

  if (swelling <= 0.0f) {
    std::memset(disp_x, 0, sizeof disp_x);
    std::memset(disp_z, 0, sizeof disp_z);
  } else {
    // -i (k / |k|) h: the horizontal motion of the water under each wave.
    for (int i = 0; i < half; ++i) {
      for (int j = 0; j < n; ++j) {
        const double p = i - half, q = j - half;
        const double l = std::sqrt(p * p + q * q);  // p <= -1: never 0
        const double re = h_t[i][j][0], im = h_t[i][j][1];
        disp_x[j * stride + 2 * i] = p * im / l;
        disp_x[j * stride + 2 * i + 1] = -p * re / l;
        disp_z[j * stride + 2 * i] = q * im / l;
        disp_z[j * stride + 2 * i + 1] = -q * re / l;
      }
    }
    transform(disp_x);
    transform(disp_z);
    const double scale =
        swelling * 5.0 / std::max(1.0, std::sqrt(std::max(0.0, static_cast<double>(wave_height))));
    correct_parity(disp_x, 0, scale);
    correct_parity(disp_z, 0, scale);
  }
  compute_normals();
}

void sea::compute_normals() {
  const double cell = cell_size;
  for (int z = 0; z < n; ++z) {
    const double* row = height_field + z * stride;
    const double* next_row = height_field + ((z + 1) % n) * stride;
    for (int x = 0; x < n; ++x) {
      const double h = row[x];
      const double dx = h - row[(x + 1) % n];
      const double dz = h - next_row[x];
      const double inverse = 1.0 / std::sqrt(dx * dx + cell * cell + dz * dz);
      const float nx = static_cast<float>(dx * inverse);
      const float ny = static_cast<float>(cell * inverse);
      const float nz = static_cast<float>(dz * inverse);
      float* stored = sample_normals[z * stride + x];
      stored[0] = nx;
      stored[1] = nz;
      stored[2] = ny;
      height_map[z][x] = static_cast<float>(h);
      normal_map_x[z][x] = nx;
      normal_map_y[z][x] = ny;
      normal_map_z[z][x] = nz;
    }
  }
}
