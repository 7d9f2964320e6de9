// The stand report ("m_print_out.txt") and the tracer ("m_tracer_out.txt"):
// each report or line opens its file, writes and closes it again, so both
// files are complete after every call. Year 0 starts them afresh.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string_view>

#include "core/boundary.h"
#include "core/error.h"
#include "core/format.h"
#include "morva/blocks.h"
#include "morva/light.h"
#include "morva/reports.h"

namespace tarvo::morva {

namespace {

constexpr const char* stand_report_file = "m_print_out.txt";
constexpr const char* tracer_file = "m_tracer_out.txt";
// The class arrays of StandFigures and the copy loops of mprint_ spell this size out as 10, so all
// of them have to change together.
constexpr int diameter_classes = 10;
constexpr int label_width = 5;  // four-character code and a comma

// The mode is chosen anew on each call, so a second report in year 0 replaces the first instead of
// following it. Negative years count as year 0.
ResultFile::Mode mode_for_year(std::int32_t year) {
  return year <= 0 ? ResultFile::Mode::truncate : ResultFile::Mode::append;
}

// 10-cm diameter class of a tree, 1 to 10; class 10 holds everything from 90 cm.
int diameter_class(float dbh) {
  // 9.9 cm gives 1.99 and class 1, 10 cm gives 2.0 and class 2, and 140 cm gives 15, which is cut
  // to 10. A diameter that is not a number becomes 0 in integer_part and lands in class 1.
  return std::clamp<std::int32_t>(integer_part(dbh / 10.0 + 1), 1, diameter_classes);
}

// The next species code of a label text: the characters up to the next comma.
std::string_view next_code(std::string_view labels, std::size_t& position) {
  // Species beyond the end of the text get an empty code. With "ABCD,EFGH," the calls return ABCD
  // (position 5), EFGH (position 10) and from then on nothing.
  if (position >= labels.size()) return {};
  const std::size_t comma = labels.find(',', position);
  const std::size_t end = comma == std::string_view::npos ? labels.size() : comma;
  std::string_view code = labels.substr(position, end - position);
  position = comma == std::string_view::npos ? labels.size() : comma + 1;
  return code;
}

// Sums of one stand report over the plots that hold trees.
struct StandSums {
  std::int64_t trees = 0;
  std::int64_t stems10 = 0;     // trees of 10 cm and more
  float dbh = 0;                // cm
  float dbh_squared = 0;        // cm2
  float biomass = 0;            // kg
  float lai = 0;
  float basal_area = 0;         // m2
  float top = 0;                // light layers
  // Indexed by species number minus 1; a plot adds at most 1 however many trees of the species it
  // holds.
  std::int32_t plots_with[max_species] = {};
};

// Adds plot (i, j) to the running totals. The species arrays of f hold raw counts and m2 here;
// stand_figures derives the relative figures from them once all plots are in.
void add_trees(StandFigures& f, StandSums& sums, int nsp, int i, int j) {
  bool present[max_species] = {};
  const int n = trees_on(i, j);
  for (int k = 1; k <= n; ++k) {
    const std::int32_t s = ispec(k, i, j);
    // A tree with a species number outside 1 to nsp would index past the species in use. It is
    // left out of every per-tree sum, while the plot totals below are added regardless.
    if (s < 1 || s > nsp) continue;
    const float d = dbh(k, i, j);
    const int c = diameter_class(d);
    f.classes[s - 1][c - 1] += 1;
    f.all_classes[c - 1] += 1;
    f.count[s - 1] += 1;
    if (d >= 10) ++sums.stems10;
    present[s - 1] = true;
    sums.dbh += d;
    // The square and the sum are formed in double and rounded to float once, when stored.
    sums.dbh_squared = static_cast<float>(sums.dbh_squared + static_cast<double>(d) * d);
    ++sums.trees;
  }
  for (int s = 1; s <= nsp; ++s)
    if (present[s - 1]) ++sums.plots_with[s - 1];
  sums.biomass += bioms(i, j);
  sums.lai += plot_lai(i, j);
  for (int s = 1; s <= nsp; ++s) {
    // The same value goes to the species and to the overall sum, which is later the denominator of
    // the relative basal area.
    f.basal_area[s - 1] += basp(s, i, j);
    sums.basal_area += basp(s, i, j);
  }
  sums.top += static_cast<float>(itop(i, j));
}

StandFigures stand_figures(int nsp) {
  StandFigures f;
  StandSums sums;
  // Counts every plot of the grid, with or without trees. Frequency, leaf area and canopy height
  // are divided by it, so a treeless plot pulls these means down as a zero.
  const int plots = grid_rows() * grid_cols();
  // The plot area is in m2: 100 plots of 500 m2 make 5 ha.
  f.area_ha = static_cast<float>(plots * static_cast<double>(site_.parea) / 10000.0);
  for (int j = 1; j <= grid_cols(); ++j)
    for (int i = 1; i <= grid_rows(); ++i)
      if (trees_on(i, j) != 0) add_trees(f, sums, nsp, i, j);

  const double trees = static_cast<double>(sums.trees);
  for (int s = 0; s < nsp; ++s) {
    // A fraction from 0 to 1, unlike the percentages below: a species found on 3 of 12 plots gets
    // 0.25.
    f.frequency[s] = static_cast<float>(static_cast<double>(sums.plots_with[s]) / plots);
    // An empty stand would divide 0 by 0, so the share is set to 0 instead.
    f.relative_density[s] = sums.trees > 0 ? static_cast<float>(100.0 * f.count[s] / trees) : 0.0f;
    f.relative_basal_area[s] =
        sums.basal_area > 0 ? static_cast<float>(100.0 * f.basal_area[s] / sums.basal_area) : 0.0f;
    f.importance[s] = static_cast<float>((static_cast<double>(f.relative_density[s]) + f.relative_basal_area[s]) / 2);
  }
  const double area = f.area_ha;
  f.density = static_cast<float>(trees / area);
  f.density10 = static_cast<float>(static_cast<double>(sums.stems10) / area);
  f.basal_area_ha = static_cast<float>(sums.basal_area / area);
  // Kilograms become megagrams before the division by area: 50000 kg on 2 ha give 25 Mg/ha.
  f.biomass = static_cast<float>(sums.biomass / 1000.0 / area);
  f.lai = static_cast<float>(sums.lai / static_cast<double>(plots));
  f.canopy_height = static_cast<float>(sums.top / static_cast<double>(plots));
  if (sums.trees > 0) {
    f.mean_dbh = static_cast<float>(sums.dbh / trees);
    // One tree has no spread.
    if (sums.trees > 1) {
      // Sample variance from the running sums, without a second pass over the trees. Diameters of
      // 10 and 20 cm give (500 - 900 / 2) / 1 = 50, a deviation of about 7.07 cm.
      const double spread = (sums.dbh_squared - static_cast<double>(sums.dbh) * sums.dbh / trees) / (trees - 1);
      // With nearly equal diameters, rounding in the float sums can push the difference just below
      // zero, and its square root would not be a number.
      f.sd_dbh = static_cast<float>(std::sqrt(std::max(0.0, spread)));
    }
  }
  return f;
}

}  // namespace

void print_stand_report() {
  const int nsp = species_count();
  // Filled only up to nsp * label_width and not null-terminated; the length given to the string
  // view marks the valid part, 15 characters for three species.
  char labels[max_species * label_width];
  for (int s = 0; s < nsp; ++s) {
    std::copy(spp_.scode[s], spp_.scode[s] + 4, labels + s * label_width);
    // next_code splits the text at this comma when the writer takes the labels apart again.
    labels[s * label_width + 4] = ',';
  }
  write_stand_report(nsp, std::string_view(labels, static_cast<std::size_t>(nsp) * label_width), run_.iyear,
                     stand_figures(nsp));
}

void write_stand_report(int nspec, std::string_view labels, std::int32_t year, const StandFigures& f) {
  // Limits the count for direct callers too, because codes and the species arrays of f have
  // max_species entries.
  const int nsp = std::clamp(nspec, 0, max_species);
  std::string_view codes[max_species];
  std::size_t position = 0;
  // Split once up front, since both species tables below print the codes.
  for (int s = 0; s < nsp; ++s) codes[s] = next_code(labels, position);
  // The per-hectare figures are printed, not stored: the quotients stay in
  // double precision like every other formula.
  const double a = f.area_ha;

  ResultFile file(stand_report_file, mode_for_year(year));
  file.print("Simulation year: %d \n", {year});
  file.print("Stand Structure by Species:\n", {});
  file.print("Species Dbh Distribution (#/ha, in 10-cm classes):\n", {});
  for (int s = 0; s < nsp; ++s) {
    file.put(codes[s]);
    for (int k = 0; k < diameter_classes; ++k) file.print("%10.2f", {double{f.classes[s][k]} / a});
    file.print("\n", {});
  }
  // Four characters wide, like a species code, so the totals line up with the columns above.
  file.print("All ", {});
  for (int k = 0; k < diameter_classes; ++k) file.print("%10.2f", {double{f.all_classes[k]} / a});
  file.print("\n", {});
  file.print("\n", {});
  file.print("Spp.  Dens. Rel.Dens. BA Rel.BA IV200 Freq.:\n", {});
  for (int s = 0; s < nsp; ++s) {
    file.put(codes[s]);
    // Count and basal area are stand totals and are divided by the area here; the other four
    // columns are already relative and are printed as they stand.
    file.print("%6.1f %6.1f %6.1f %6.2f %6.2f %6.2f\n",
               {double{f.count[s]} / a, f.relative_density[s], double{f.basal_area[s]} / a, f.relative_basal_area[s],
                f.importance[s], f.frequency[s]});
  }
  file.print("\n", {});
  file.print("Stand Aggregates:\n", {});
  file.print("Density 1/ha: (total) %6.2f and of stems>10cm %6.2f\n", {f.density, f.density10});
  file.print("Basal Area (sq.m/ha) %6.2f\n", {f.basal_area_ha});
  file.print("Mean Dbh (cm), %6.2f with s.d. %6.2f\n", {f.mean_dbh, f.sd_dbh});
  file.print("Woody biomass (Mg/ha) %6.2f\n", {f.biomass});
  file.print("Leaf-area index %6.2f\n", {f.lai});
  file.print("Average canopy height (m) %6.2f\n", {f.canopy_height});
  file.print("\n", {});
  file.close();
}

// The species columns follow the six stand figures on the same line, so its length depends on
// nspec.
void write_tracer_line(int nspec, std::int32_t year, const TracerFigures& f) {
  const int nsp = std::clamp(nspec, 0, max_species);
  ResultFile file(tracer_file, mode_for_year(year));
  file.print("%3d %8.2f %8.2f %8.2f %8.2f %8.2f %8.2f",
             {year, f.density, f.mean_biomass, f.sd_biomass, f.basal_area, f.lai, f.canopy_height});
  for (int s = 0; s < nsp; ++s) file.print("%6.2f", {f.species_basal_area[s]});
  file.print("\n", {});
  file.close();
}

}  // namespace tarvo::morva

using namespace tarvo::morva;

extern "C" {

void printing_(void) { tarvo::exported(print_stand_report); }

void mprint_(int32_t* nspec, char* labels, int32_t* iyear, float* area_ha, float* count, float* classes,
             float* all_classes, float* relative_density, float* basal_area, float* relative_basal_area,
             float* importance, float* frequency, float* density, float* density10, float* basal_area_ha,
             float* mean_dbh, float* sd_dbh, float* biomass, float* lai, float* canopy_height,
             tarvo_text_length labels_length) {
  // The pointers listed after the lambda leave out labels, which may be null and is checked
  // inside.
  tarvo::exported(
      [&] {
        // Also bounds the reads from the caller's arrays, which need entries only for this many
        // species.
        const int nsp = std::clamp<std::int32_t>(*nspec, 0, max_species);
        StandFigures f;
        f.area_ha = *area_ha;
        for (int s = 0; s < nsp; ++s) {
          f.count[s] = count[s];
          // The caller's table is flat, with the ten classes of one species side by side: species
          // 3, class 4 is element 2 * 10 + 3 = 23.
          for (int k = 0; k < 10; ++k) f.classes[s][k] = classes[s * 10 + k];
          f.relative_density[s] = relative_density[s];
          f.basal_area[s] = basal_area[s];
          f.relative_basal_area[s] = relative_basal_area[s];
          f.importance[s] = importance[s];
          f.frequency[s] = frequency[s];
        }
        for (int k = 0; k < 10; ++k) f.all_classes[k] = all_classes[k];
        f.density = *density;
        f.density10 = *density10;
        f.basal_area_ha = *basal_area_ha;
        f.mean_dbh = *mean_dbh;
        f.sd_dbh = *sd_dbh;
        f.biomass = *biomass;
        f.lai = *lai;
        f.canopy_height = *canopy_height;
        // Labels are optional: without them the rows carry no species codes.
        const std::string_view text =
            labels == nullptr ? std::string_view()
                              : std::string_view(labels, static_cast<std::size_t>(std::max(labels_length, 0)));
        write_stand_report(nsp, text, *iyear, f);
      },
      nspec, iyear, area_ha, count, classes, all_classes, relative_density, basal_area, relative_basal_area,
      importance, frequency, density, density10, basal_area_ha, mean_dbh, sd_dbh, biomass, lai, canopy_height);
}

void mtracer_(int32_t* nspec, int32_t* iyear, float* density, float* mean_biomass, float* sd_biomass,
              float* basal_area, float* lai, float* canopy_height, float* species_basal_area) {
  tarvo::exported(
      [&] {
        const int nsp = std::clamp<std::int32_t>(*nspec, 0, max_species);
        TracerFigures f;
        f.density = *density;
        f.mean_biomass = *mean_biomass;
        f.sd_biomass = *sd_biomass;
        f.basal_area = *basal_area;
        f.lai = *lai;
        f.canopy_height = *canopy_height;
        // Entries past nsp keep their initial 0 and are not printed.
        for (int s = 0; s < nsp; ++s) f.species_basal_area[s] = species_basal_area[s];
        write_tracer_line(nsp, *iyear, f);
      },
      nspec, iyear, density, mean_biomass, sd_biomass, basal_area, lai, canopy_height, species_basal_area);
}

}
