// The playback rates of the ambient sounds: the wind above water follows the airspeed the
// camera feels, scaled by the air density at its altitude; the waves under water its speed.
#pragma once

// Air density in kg/m3 at an altitude in metres of the standard atmosphere.
float standard_air_density(float altitude);
// Hz for the wind sound: 100 + 1000 x min(50, (|forward move| + wind speed) x density / 1.225).
int wind_sound_frequency(float forward_move, float wind_speed, float altitude);
// Hz for the wave sound: 100 + 1000 x min(50, |forward move|).
int wave_sound_frequency(float forward_move);
