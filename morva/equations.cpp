// Tree-level equations: height, leaf area, woody biomass, potential diameter
// increment, and the light, nitrogen and degree-day responses.
#include "core/boundary.h"
#include "morva/equations.h"

#include <algorithm>
#include <cmath>

#include "morva/blocks.h"

namespace tarvo::morva {
namespace {

// The floor for tree heights and the threshold of top_layer, held in double so that both compare
// against the same value.
constexpr double breast_height = 1.37;  // m

// The constant tables are reals of the model, stored in single precision
// like every other; the formulas widen them to double where they use them.

// Shade-tolerance classes 1 (least tolerant) to 5.
struct ShadeClass {
  float compensation;  // light below which a layer bears no leaves
  float b, c;          // light response coefficients
};
// Class n sits at index n - 1. With these coefficients, full light (1.0) gives a response within
// half a percent of 1 in each class.
constexpr ShadeClass shade_table[shade_classes] = {
    {0.15, 1.18855, 1.57851}, {0.12, 1.78588, 1.25977}, {0.09, 2.4392, 1.12598},
    {0.06, 3.29031, 1.04689}, {0.03, 4.16533, 1.02046},
};

// Nitrogen classes 1 to 3.
struct NitrogenClass {
  float a, b, c;
};
// Here b is negative and light_response's b is positive, so the two formulas differ in sign. A
// supply ratio of 1 gives a response of almost exactly 1 in each class.
constexpr NitrogenClass nitrogen_table[nitrogen_classes] = {
    {0.17588, -4.02952, 1.03748},
    {0.12242, -5.38804, 1.00892},
    {0.00898, -4.12162, 1.01712},
};

// Leaf-form groups 1 to 9: leaf area from sapwood, and woody biomass.
struct LeafForm {
  float t0;          // leaf area per sapwood area
  float t1;          // sapwood coefficient
  float t2;          // sapwood width limit, cm
  float t3;          // crown-base diameter ratio of a crown reaching the lowest layer
  float t4, t5, t6;  // crown-ratio coefficients
  float wa, wb;      // biomass coefficients
};
// In each row t4 + t5 + t6 is zero to within 0.00001, so the crown-base diameter vanishes at the
// tree top. Changed coefficients must keep that sum.
constexpr LeafForm leaf_form_table[leaf_forms] = {
    {0.56, 0.0341, 4.67, 0.95, 0.67829, -1.64733, 0.96904, 2.6933, -3.4053},
    {0.18, 0.0108, 18.19, 0.95, 0.56095, -1.4699, 0.90895, 2.6031, -3.4032},
    {0.54, 0.046, 5.43, 0.89, 0.62908, -1.50058, 0.8715, 2.332, -1.7383},
    {0.46, 0.0178, 16.3, 0.96, 0.52481, -1.66358, 1.13877, 2.5638, -2.5095},
    {0.45, 0.0393, 5.72, 0.96, 0.95671, -2.10213, 1.14542, 2.3293, -1.8817},
    {0.21, 0.0314, 15.1, 0.95, 0.50339, -1.46336, 0.95997, 2.6273, -2.7894},
    {0.1, 0.0314, 15.1, 0.95, 0.25347, -1.22922, 0.97576, 2.687, -3.0703},
    {0.4, 0.0314, 15.1, 0.95, 0.50339, -1.46336, 0.95997, 2.7242, -3.3763},
    {0.33, 0.0314, 15.1, 0.95, 0.50339, -1.46336, 0.95997, 2.6273, -2.7894},
};

// Leaf area of group 0, which has an equation of its own.
float leaf_area_group0(double dbh, double height, double crown_base) {
  // The crown base is a layer number, hence the + 1: a crown reaching layer 1 counts the full
  // height.
  return static_cast<float>(0.160694 * std::pow(dbh, 2.129) * (height - crown_base + 1.0) / height);
}

}  // namespace

HeightCurve height_curve(float dbh, float hb2, float hb3) {
  const double e = std::exp(double(hb2) * dbh);
  // A negative hb2 keeps e below 1 for a positive diameter, so the power has a positive base.
  return {e, std::pow(1.0 - e, double(hb3))};
}

float height_formula(float hb1, const HeightCurve& curve) { return static_cast<float>(double(hb1) * curve.power); }

float height_formula(float dbh, float hb1, float hb2, float hb3) {
  return height_formula(hb1, height_curve(dbh, hb2, hb3));
}

float height_above_breast_height(float height_formula_value) {
  // With breast height as the first argument, std::max also returns 1.37 for a NaN.
  return static_cast<float>(std::max(breast_height, double(height_formula_value)));
}

float tree_height(float dbh, float hb1, float hb2, float hb3) {
  return height_above_breast_height(height_formula(dbh, hb1, hb2, hb3));
}

int top_layer(float height_formula_value) {
  // The negated test sends a NaN to layer 1 as well.
  if (!(height_formula_value >= breast_height)) return 1;
  // Halves round up, so 12.5 m gives layer 13. The cap comes before the cast, so a huge height
  // can't overflow the int.
  return static_cast<int>(std::min(double(leaf_layers), std::floor(double(height_formula_value) + 0.5)));
}

float leaf_area(float dbh, float height, float crown_base, int leaf_form) {
  if (leaf_form == 0) return leaf_area_group0(dbh, height, crown_base);
  if (leaf_form < 1 || leaf_form > leaf_forms) return 0.0f;
  const LeafForm& g = leaf_form_table[leaf_form - 1];
  float crown_dbh;  // stem diameter at the crown base, cm
  if (crown_base > 1.0f) {
    const float x = static_cast<float>(double(crown_base) / height);
    // The crown-ratio polynomial is 0 at the top of the tree; rounding must
    // not push it below 0 there.
    const double ratio = std::max(0.0, double(g.t4) * x * x + double(g.t5) * x + double(g.t6));
    crown_dbh = static_cast<float>(dbh * std::sqrt(ratio));
  } else {
    crown_dbh = static_cast<float>(double(dbh) * double(g.t3));
  }
  const float radius = static_cast<float>(crown_dbh / 2.0);
  const float sapwood = static_cast<float>(double(g.t2) * (1.0 - std::exp(-double(g.t1) * dbh)));
  const float heartwood = static_cast<float>(double(radius) - std::min(sapwood, radius));
  return static_cast<float>(double(g.t0) * (model_pi * radius * radius - model_pi * heartwood * heartwood));
}

float woody_biomass(float dbh, int leaf_form) {
  if (leaf_form == 0) leaf_form = 1;  // group 0 borrows group 1's coefficients
  if (leaf_form < 1 || leaf_form > leaf_forms || !(dbh > 0.0f)) return 0.0f;
  const LeafForm& g = leaf_form_table[leaf_form - 1];
  return static_cast<float>(std::exp(double(g.wa) * std::log(double(dbh)) + double(g.wb)));
}

// Growth in diameter squared times height is divided by that product's derivative with respect to
// diameter. The curve must come from the same dbh, hb2 and hb3, and dbh must be above 0, where the
// denominator vanishes.
float diameter_increment(float grate, float leaves, float dbh, float height, float dbhmx, float hb1, float hb2,
                         float hb3, const HeightCurve& curve) {
  const double d = dbh;
  const double e = curve.e;
  const double hc = 100.0 * hb1;  // height asymptote, cm
  // The last factor falls to 0 when diameter times height reaches the product of their maxima, and
  // is negative beyond.
  const double numerator = double(grate) * leaves * (1.0 - d * 100.0 * height / (hc * dbhmx));
  // D times (2 h(D) + D h'(D)), h the height in cm.
  const double denominator =
      d * hc * (2.0 * curve.power - std::pow(1.0 - e, double(hb3) - 1.0) * hb2 * d * hb3 * e);
  return static_cast<float>(numerator / denominator);
}

float diameter_increment(float grate, float leaves, float dbh, float height, float dbhmx,
                         float hb1, float hb2, float hb3) {
  return diameter_increment(grate, leaves, dbh, height, dbhmx, hb1, hb2, hb3, height_curve(dbh, hb2, hb3));
}

double compensation_light(int shade_class) {
  if (shade_class < 1 || shade_class > shade_classes) return 1.0;
  return double(shade_table[shade_class - 1].compensation);
}

float light_response(int shade_class, float light) {
  if (shade_class < 1 || shade_class > shade_classes) return 0.0f;
  const ShadeClass& k = shade_table[shade_class - 1];
  const double response = (1.0 - std::exp(-(double(light) - double(k.compensation)) * double(k.b))) * double(k.c);
  return static_cast<float>(std::max(0.0, response));
}

float nitrogen_response(int nitrogen_class, float supply_ratio) {
  if (nitrogen_class == 0) return 1.0f;
  if (nitrogen_class < 1 || nitrogen_class > nitrogen_classes) return 0.0f;
  const NitrogenClass& k = nitrogen_table[nitrogen_class - 1];
  const double response = (1.0 - std::exp((double(supply_ratio) - double(k.a)) * double(k.b))) * double(k.c);
  return static_cast<float>(std::max(0.0, response));
}

float degree_day_response(float ddmin, float ddmax, float degree_days) {
  if (ddmin == ddmax) return 0.0f;
  const double span = double(ddmax) - ddmin;
  // With limits 1000 and 3000, 1500 degree-days give 4 * 500 * 1500 / 2000^2 = 0.75.
  const double response = 4.0 * (double(degree_days) - ddmin) * (double(ddmax) - degree_days) / (span * span);
  return static_cast<float>(std::max(0.0, response));
}

}  // namespace tarvo::morva

using namespace tarvo::morva;

extern "C" {

// Arguments are dereferenced inside the lambda, so nothing is read before exported_value runs it.
float height_(float* dbh, float* hb1, float* hb2, float* hb3) {
  return tarvo::exported_value(0.0f, [&] { return tree_height(*dbh, *hb1, *hb2, *hb3); }, dbh, hb1, hb2, hb3);
}

float aleaf_(float* dbh, float* height, float* crown_base, int32_t* leaf_form) {
  return tarvo::exported_value(
      0.0f, [&] { return leaf_area(*dbh, *height, *crown_base, *leaf_form); }, dbh, height, crown_base, leaf_form);
}

// The group is passed on by value, so replacing group 0 with 1 leaves the caller's variable
// unchanged.
float wood_(float* dbh, int32_t* leaf_form) {
  return tarvo::exported_value(0.0f, [&] { return woody_biomass(*dbh, *leaf_form); }, dbh, leaf_form);
}

// Takes the overload that computes the height curve itself from dbh, hb2 and hb3.
float dinco_(float* grate, float* leaves, float* dbh, float* height, float* dbhmx, float* hb1,
             float* hb2, float* hb3) {
  return tarvo::exported_value(
      0.0f, [&] { return diameter_increment(*grate, *leaves, *dbh, *height, *dbhmx, *hb1, *hb2, *hb3); }, grate,
      leaves, dbh, height, dbhmx, hb1, hb2, hb3);
}

float alf_(int32_t* shade_class, float* light) {
  return tarvo::exported_value(0.0f, [&] { return light_response(*shade_class, *light); }, shade_class, light);
}

float fertf_(int32_t* nitrogen_class, float* supply_ratio) {
  return tarvo::exported_value(
      0.0f, [&] { return nitrogen_response(*nitrogen_class, *supply_ratio); }, nitrogen_class, supply_ratio);
}

float degdf_(float* ddmin, float* ddmax, float* degree_days) {
  return tarvo::exported_value(
      0.0f, [&] { return degree_day_response(*ddmin, *ddmax, *degree_days); }, ddmin, ddmax, degree_days);
}

}
