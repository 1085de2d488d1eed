#pragma once

#include "curves/Curve.h"

/** How far a curve moves over the last two gain-smoother ramps (0.7 ms each) before a phase: the SYNC gain
    smoother lags the curve by about one ramp, so this bounds the distance between the curve and the gain. */
float smootherAllowance (const Curve& curve, double phase, double phasePerSample, double sampleRate);
