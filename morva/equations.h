// Tree-level equations of the gap model, shared by growth, recruitment and
// the stand bookkeeping. Arguments in the model's units: diameters in cm,
// heights in m. Each exported by-reference function (height_, aleaf_, wood_,
// dinco_, alf_, fertf_, degdf_) is a thin wrapper around one of these.
#pragma once

#include <cstdint>

namespace tarvo::morva {

// pi as the model takes it.
inline constexpr double model_pi = 3.14159;

// The two terms of the height curve at diameter D, e = exp(hb2 D) and
// (1 - e)^hb3, which a tree's height and its diameter increment share.
struct HeightCurve {
  double e;
  double power;
};
HeightCurve height_curve(float dbh, float hb2, float hb3);

// Height the height equation gives, before the 1.37-m floor:
// hb1 (1 - exp(hb2 D))^hb3.
float height_formula(float dbh, float hb1, float hb2, float hb3);
float height_formula(float hb1, const HeightCurve& curve);

// Tree height: the height equation, at least breast height (1.37 m).
float tree_height(float dbh, float hb1, float hb2, float hb3);
float height_above_breast_height(float height_formula_value);

// A tree's top light layer: 1 when the height equation gives less than
// 1.37 m, otherwise the nearest whole metre, at most 85.
int top_layer(float height_formula_value);

// Leaf area of a tree, m2, from its diameter, height, crown-base layer and
// leaf-form group (0 to 9; 0 for any group outside that range gives 0).
float leaf_area(float dbh, float height, float crown_base, int leaf_form);

// Woody biomass, kg. Group 0 has no coefficients of its own and uses group 1's.
float woody_biomass(float dbh, int leaf_form);

// Potential diameter increment, cm per year, of a tree with leaf area
// `leaf_area` under no limitation.
float diameter_increment(float grate, float leaf_area, float dbh, float height, float dbhmx,
                         float hb1, float hb2, float hb3);
float diameter_increment(float grate, float leaf_area, float dbh, float height, float dbhmx, float hb1, float hb2,
                         float hb3, const HeightCurve& curve);

// Light response of shade-tolerance class 1 to 5 to the light fraction q.
float light_response(int shade_class, float light);

// Compensation light of a shade-tolerance class: below it a layer bears no leaves.
double compensation_light(int shade_class);

// Nitrogen response of nitrogen class 1 to 3 to the supply ratio; 1 for class 0.
float nitrogen_response(int nitrogen_class, float supply_ratio);

// Degree-day response: a parabola, 1 halfway between ddmin and ddmax and 0 at
// and beyond both; 0 when ddmin equals ddmax.
float degree_day_response(float ddmin, float ddmax, float degree_days);

}  // namespace tarvo::morva
