// The river model's exported equation functions: each the equation of
// river/equations.h by value, in the IEEE default floating-point environment.
#include "river/equations.h"

#include "core/boundary.h"

// The exported equation functions: each the internal function of its name,
// in the IEEE default floating-point environment.
float monod(float a, float b) {
  return tarvo::exported_value(0.0f, [&] { return tarvo::river::monod(a, b); });
}

float temp_mpy(float a, float b) {
  return tarvo::exported_value(0.0f, [&] { return tarvo::river::temp_mpy(a, b); });
}

float per_year(float a, float b, float c, float d, float e) {
  return tarvo::exported_value(0.0f, [&] { return tarvo::river::per_year(a, b, c, d, e); });
}

float triang(float a, float b, float c, float d, float e) {
  return tarvo::exported_value(0.0f, [&] { return tarvo::river::triang(a, b, c, d, e); });
}

float rad_ext(float a, float b) {
  return tarvo::exported_value(0.0f, [&] { return tarvo::river::rad_ext(a, b); });
}

float smith(float a, float b, float c, float d, float e) {
  return tarvo::exported_value(0.0f, [&] { return tarvo::river::smith(a, b, c, d, e); });
}

float steele(float a, float b, float c, float d) {
  return tarvo::exported_value(0.0f, [&] { return tarvo::river::steele(a, b, c, d); });
}

float EndMax(float v, float m) {
  return tarvo::exported_value(0.0f, [&] { return tarvo::river::EndMax(v, m); });
}

float EndMin(float v, float m) {
  return tarvo::exported_value(0.0f, [&] { return tarvo::river::EndMin(v, m); });
}

float EndAvg(float v, float a, float dt, float t) {
  return tarvo::exported_value(0.0f, [&] { return tarvo::river::EndAvg(v, a, dt, t); });
}

float EndRMS(float v, float q, float a, float dt, float t) {
  return tarvo::exported_value(0.0f, [&] { return tarvo::river::EndRMS(v, q, a, dt, t); });
}
