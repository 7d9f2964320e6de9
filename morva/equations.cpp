// Tree-level equations: height, leaf area, woody biomass, potential diameter
// increment, and the light, nitrogen and degree-day responses.
#include "morva/equations.h"

#include <algorithm>
#include <cmath>

#include "morva/blocks.h"

namespace tarvo::morva {
namespace {

constexpr float breast_height = 1.37f;  // m

// Shade-tolerance classes 1 (least tolerant) to 5.
struct ShadeClass {
  float compensation;  // light below which a layer bears no leaves
  float b, c;          // light response coefficients
};
constexpr ShadeClass shade_table[shade_classes] = {
    {0.15f, 1.18855f, 1.57851f}, {0.12f, 1.78588f, 1.25977f}, {0.09f, 2.4392f, 1.12598f},
    {0.06f, 3.29031f, 1.04689f}, {0.03f, 4.16533f, 1.02046f},
};

// Nitrogen classes 1 to 3.
struct NitrogenClass {
  float a, b, c;
};
constexpr NitrogenClass nitrogen_table[nitrogen_classes] = {
    {0.17588f, -4.02952f, 1.03748f},
    {0.12242f, -5.38804f, 1.00892f},
    {0.00898f, -4.12162f, 1.01712f},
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
constexpr LeafForm leaf_form_table[leaf_forms] = {
    {0.56f, 0.0341f, 4.67f, 0.95f, 0.67829f, -1.64733f, 0.96904f, 2.6933f, -3.4053f},
    {0.18f, 0.0108f, 18.19f, 0.95f, 0.56095f, -1.4699f, 0.90895f, 2.6031f, -3.4032f},
    {0.54f, 0.046f, 5.43f, 0.89f, 0.62908f, -1.50058f, 0.8715f, 2.332f, -1.7383f},
    {0.46f, 0.0178f, 16.3f, 0.96f, 0.52481f, -1.66358f, 1.13877f, 2.5638f, -2.5095f},
    {0.45f, 0.0393f, 5.72f, 0.96f, 0.95671f, -2.10213f, 1.14542f, 2.3293f, -1.8817f},
    {0.21f, 0.0314f, 15.1f, 0.95f, 0.50339f, -1.46336f, 0.95997f, 2.6273f, -2.7894f},
    {0.1f, 0.0314f, 15.1f, 0.95f, 0.25347f, -1.22922f, 0.97576f, 2.687f, -3.0703f},
    {0.4f, 0.0314f, 15.1f, 0.95f, 0.50339f, -1.46336f, 0.95997f, 2.7242f, -3.3763f},
    {0.33f, 0.0314f, 15.1f, 0.95f, 0.50339f, -1.46336f, 0.95997f, 2.6273f, -2.7894f},
};

// Leaf area of group 0, which has an equation of its own.
float leaf_area_group0(double dbh, double height, double crown_base) {
  return static_cast<float>(0.160694 * std::pow(dbh, 2.129) * (height - crown_base + 1.0) / height);
}

}  // namespace

float height_formula(float dbh, float hb1, float hb2, float hb3) {
  return static_cast<float>(double(hb1) * std::pow(1.0 - std::exp(double(hb2) * dbh), double(hb3)));
}

float tree_height(float dbh, float hb1, float hb2, float hb3) {
  return std::max(breast_height, height_formula(dbh, hb1, hb2, hb3));
}

int top_layer(float height_formula_value) {
  if (!(height_formula_value >= breast_height)) return 1;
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
    const double ratio = std::max(0.0, double(g.t4) * x * x + double(g.t5) * x + g.t6);
    crown_dbh = static_cast<float>(dbh * std::sqrt(ratio));
  } else {
    crown_dbh = static_cast<float>(double(dbh) * g.t3);
  }
  const float radius = static_cast<float>(crown_dbh / 2.0);
  const float sapwood = static_cast<float>(g.t2 * (1.0 - std::exp(-double(g.t1) * dbh)));
  const float heartwood = static_cast<float>(double(radius) - std::min(sapwood, radius));
  return static_cast<float>(g.t0 * (model_pi * radius * radius - model_pi * heartwood * heartwood));
}

float woody_biomass(float dbh, int leaf_form) {
  if (leaf_form == 0) leaf_form = 1;  // group 0 borrows group 1's coefficients
  if (leaf_form < 1 || leaf_form > leaf_forms || !(dbh > 0.0f)) return 0.0f;
  const LeafForm& g = leaf_form_table[leaf_form - 1];
  return static_cast<float>(std::exp(double(g.wa) * std::log(double(dbh)) + g.wb));
}

float diameter_increment(float grate, float leaves, float dbh, float height, float dbhmx,
                         float hb1, float hb2, float hb3) {
  const double d = dbh;
  const double e = std::exp(double(hb2) * d);
  const double hc = 100.0 * hb1;  // height asymptote, cm
  const double numerator = double(grate) * leaves * (1.0 - d * 100.0 * height / (hc * dbhmx));
  // D times (2 h(D) + D h'(D)), h the height in cm.
  const double denominator =
      d * hc * (2.0 * std::pow(1.0 - e, double(hb3)) - std::pow(1.0 - e, double(hb3) - 1.0) * hb2 * d * hb3 * e);
  return static_cast<float>(numerator / denominator);
}

float compensation_light(int shade_class) {
  if (shade_class < 1 || shade_class > shade_classes) return 1.0f;
  return shade_table[shade_class - 1].compensation;
}

float light_response(int shade_class, float light) {
  if (shade_class < 1 || shade_class > shade_classes) return 0.0f;
  const ShadeClass& k = shade_table[shade_class - 1];
  const double response = (1.0 - std::exp(-(double(light) - k.compensation) * k.b)) * k.c;
  return static_cast<float>(std::max(0.0, response));
}

float nitrogen_response(int nitrogen_class, float supply_ratio) {
  if (nitrogen_class == 0) return 1.0f;
  if (nitrogen_class < 1 || nitrogen_class > nitrogen_classes) return 0.0f;
  const NitrogenClass& k = nitrogen_table[nitrogen_class - 1];
  const double response = (1.0 - std::exp((double(supply_ratio) - k.a) * k.b)) * k.c;
  return static_cast<float>(std::max(0.0, response));
}

float degree_day_response(float ddmin, float ddmax, float degree_days) {
  if (ddmin == ddmax) return 0.0f;
  const double span = double(ddmax) - ddmin;
  const double response = 4.0 * (double(degree_days) - ddmin) * (double(ddmax) - degree_days) / (span * span);
  return static_cast<float>(std::max(0.0, response));
}

}  // namespace tarvo::morva

using namespace tarvo::morva;

extern "C" {

float height_(float* dbh, float* hb1, float* hb2, float* hb3) { return tree_height(*dbh, *hb1, *hb2, *hb3); }

float aleaf_(float* dbh, float* height, float* crown_base, int32_t* leaf_form) {
  return leaf_area(*dbh, *height, *crown_base, *leaf_form);
}

float wood_(float* dbh, int32_t* leaf_form) { return woody_biomass(*dbh, *leaf_form); }

float dinco_(float* grate, float* leaves, float* dbh, float* height, float* dbhmx, float* hb1,
             float* hb2, float* hb3) {
  return diameter_increment(*grate, *leaves, *dbh, *height, *dbhmx, *hb1, *hb2, *hb3);
}

float alf_(int32_t* shade_class, float* light) { return light_response(*shade_class, *light); }

float fertf_(int32_t* nitrogen_class, float* supply_ratio) {
  return nitrogen_response(*nitrogen_class, *supply_ratio);
}

float degdf_(float* ddmin, float* ddmax, float* degree_days) {
  return degree_day_response(*ddmin, *ddmax, *degree_days);
}

}
