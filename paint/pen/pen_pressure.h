#pragma once
#include "platform/win_types.h"

// Pressure simulated from the pointer's speed and direction for pens that ask for it when the
// tablet gives none: fast strokes get thinner, slowing down and sharp turns make them heavier.
// The speed is sampled every few moves (or at once after a jump), so single jittery events do
// not swing the pressure.
class mox_pen_pressure {
public:
    mox_pen_pressure() { reset(); }
    virtual ~mox_pen_pressure() = default;

    // Pressure 0.5, speed factor 1, sample period 3, no sample yet; done at every press.
    void reset();
    // A pointer position; takes a speed sample when due. 0 when the point repeats the last one.
    int sample(int x, int y);
    // The pressure after the latest sample, for a pen whose size slider stands at
    // size_fraction (0..1): thin sizes may go down to 0.1, thick ones to 0.05.
    float compute(float size_fraction);

    float pressure;
    int last_x, last_y;
    int moves;                           // since the last speed sample
    int sample_period;                   // 3
    float distance;                      // moved since the last speed sample
    float previous_speed, current_speed; // pixels per second
    int previous_angle, current_angle;   // whole degrees
    float average_step;
    float speed_factor;
    DWORD last_tick; // of the last sample; 0: none yet
    int new_sample;
};
