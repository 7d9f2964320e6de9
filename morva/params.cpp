// The gap model's input files and its initialisation: site and soils, plot
// area, climate, root distributions, soil map, potential evapotranspiration
// coefficients, random streams, empty plots, species and seedling weights.
#include "morva/params.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>

#include "core/boundary.h"
#include "core/error.h"
#include "morva/blocks.h"
#include "morva/inputs.h"
#include "morva/light.h"
#include "morva/random.h"

namespace tarvo::morva {

// The seed every call of the entry point restarts the three random streams
// from (as its negative): 1 unless a host chose another with
// tarvo_morva_seed. It is the library's only state outside the exported
// blocks, set by the host between calls and never changed by a run.
static std::int32_t replicate_seed = 1;

namespace {

std::string text_of(double value) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, static_cast<float>(value));
  return std::string(buffer, result.ptr);
}

std::string text_of(std::int32_t value) { return std::to_string(value); }

// "must be low to high", the limits of a check as its message states them.
std::string must_be(std::int32_t low, std::int32_t high) {
  return " must be " + text_of(low) + " to " + text_of(high);
}

[[noreturn]] void reject(const RecordFile& file, int record, int column, const std::string& field,
                         const std::string& reason) {
  throw InputError(file.name(), record, column, field, reason);
}

// Integer part (toward zero) of a derived value, which must fit a 32-bit integer.
std::int32_t whole_part(double value, const RecordFile& file, int record, int column,
                        const std::string& field, const char* what) {
  if (!(std::fabs(value) < 2147483647.0))
    reject(file, record, column, field, std::string(what) + " is out of range");
  return static_cast<std::int32_t>(value);
}

// ---------------------------------------------------------------------------
// Site file.

// Values of the site header that only the initialisation uses.
struct SiteHeader {
  float elevation;      // m
  float shade_height;   // m, for the plot enlargement of light mode 0
};

constexpr int plot_record = 5;  // record of the plot size and shade height

SiteHeader read_site_header(RecordFile& site) {
  char name[24];
  float unused1 = 0, unused2 = 0;
  SiteHeader header{};
  site.read("(a24/2f6.1,f7.1/3f6.2,/f6.3,/2f4.0,/i5,4f6.2)",
            {Target::text(name, 24), unused1, unused2, header.elevation, site_.sunang, site_.fbeam,
             site_.fdiff, site_.xk, site_.plotin, header.shade_height, run_.nsoil, site_.finflow});
  if (!limits_of(input_entries, "n_soil_types").contains(run_.nsoil))
    reject(site, site.record_number(), 1, text_of(run_.nsoil), "number of soil types" + must_be(0, max_soils));
  return header;
}

void read_soil_types(RecordFile& site) {
  for (int k = 1; k <= run_.nsoil; ++k) {
    char name[20];
    site.read("(i5,f6.2,2x,a20)", {site_.nlay[k - 1], site_.avn[k - 1], Target::text(name, 20)});
    const std::int32_t layers = site_.nlay[k - 1];
    if (!limits_of(input_entries, "soil_layers").contains(layers))
      reject(site, site.record_number(), 1, text_of(layers), "number of soil layers" + must_be(0, max_layers));
    if (layers == 0) {
      site.read("(3f6.2)", {});  // a soil without layers still takes its record
      continue;
    }
    for (int l = 1; l <= layers; ++l) site.read("(3f6.2)", {thick(l, k), fc(l, k), wp(l, k)});
  }
}

// Plot area by light mode: enlarged in mode 0 so that an independent plot
// also shades itself, as read otherwise; and the most trees it holds.
void set_plot_area(const RecordFile& site, float shade_height) {
  const double plotin = site_.plotin;
  const std::string field = text_of(plotin);
  if (!limits_of(input_entries, "plot_size").contains(plotin))
    reject(site, plot_record, 1, field, "plot size must not be 0");
  const float t = static_cast<float>(std::tan(double(site_.sunang)));
  double area;
  if (run_.igrid == 0) {
    if (plotin < 0) {
      area = -plotin;
    } else {
      const double n = std::trunc(shade_height / (double(t) * std::sqrt(plotin)) + 0.5);
      area = std::isfinite(n) ? (n + 1.0) * plotin : n;
    }
  } else {
    area = plotin;
    if (plotin > 0) {
      const double rise = double(t) * std::sqrt(plotin) + 0.5;
      run_.nrise = whole_part(rise, site, 3, 1, text_of(site_.sunang), "rise of the direct beam across a plot");
    }
  }
  if (!(area > 0.0 && area <= largest_plot_area))
    reject(site, plot_record, 1, field,
           "plot area of " + text_of(area) + " square metres must be above 0 and at most " +
               text_of(largest_plot_area));
  site_.parea = static_cast<float>(area);
  run_.maxtr = static_cast<std::int32_t>(site_.parea);
}

void nitrogen_per_plot() {
  for (int k = 1; k <= run_.nsoil; ++k)
    site_.avn[k - 1] = static_cast<float>(double(site_.avn[k - 1]) * site_.parea / 10.0);
}

// Mean minimum and maximum temperature of the warmest month, deg C.
struct WarmestMonth {
  float low, high;
};

struct Climate {
  WarmestMonth warmest;
  int precipitation_record;  // record of the monthly precipitation means; the deviations follow
};

Climate read_climate(RecordFile& site) {
  site.read("(12f5.1)", {std::span<float>(site_.tmean), std::span<float>(site_.tsd)});
  site.read("(12f5.1)", {std::span<float>(site_.pmean), std::span<float>(site_.psd)});
  Climate climate{{}, site.record_number() - 1};
  site.read("(12f6.1,/2f6.2)", {std::span<float>(site_.rad), climate.warmest.low, climate.warmest.high});
  return climate;
}

// Column of month m in a record of twelve five-column fields.
int month_column(int m) { return 5 * (m - 1) + 1; }

// Gamma rate and integer order of each month's precipitation from its mean
// and standard deviation. A month that does not vary (psd 0) gets rate 0 and
// order 1; the weather then gives it its mean. A mean of 0 that varies would
// divide the gamma deviate by a rate of 0: an infinite rainfall.
void precipitation_distribution(const RecordFile& site, int mean_record) {
  for (int m = 1; m <= months; ++m) {
    const double mean = site_.pmean[m - 1], sd = site_.psd[m - 1];
    if (sd == 0.0) {
      site_.prate[m - 1] = 0.0f;
      site_.pshape[m - 1] = 1;
      continue;
    }
    if (mean == 0.0)
      reject(site, mean_record, month_column(m), text_of(mean),
             "precipitation mean of month " + text_of(m) + " is 0 while its standard deviation " + text_of(sd) +
                 " is not, which gives an infinite rainfall");
    site_.prate[m - 1] = static_cast<float>(mean / (sd * sd));
    const std::int32_t order = whole_part(mean * mean / (sd * sd) + 0.5, site, mean_record + 1, month_column(m),
                                          text_of(sd), "precipitation mean over standard deviation");
    site_.pshape[m - 1] = order == 0 ? 1 : order;
  }
}

// Share of roots above depth z of a profile S deep, for a root density that
// falls linearly to 0 at S.
double roots_above(double z, double depth) { return (2.0 * z / depth) * (1.0 - z / (2.0 * depth)); }

constexpr double seedling_root_depth = 20.0;  // cm

void soil_layers() {
  for (int k = 1; k <= run_.nsoil; ++k) {
    const int layers = site_.nlay[k - 1];
    float depth = 0.0f;
    for (int l = 1; l <= layers; ++l) depth = static_cast<float>(double(depth) + thick(l, k));
    float top = 0.0f;
    for (int l = 1; l <= layers; ++l) {
      const float bottom = static_cast<float>(double(top) + thick(l, k));
      fc75(l, k) = static_cast<float>(0.75 * fc(l, k));
      rootf(l, k) = depth > 0.0f
                        ? static_cast<float>(std::max(0.0, roots_above(bottom, depth) - roots_above(top, depth)))
                        : 0.0f;
      rootf20(l, k) = bottom <= seedling_root_depth
                          ? static_cast<float>(std::max(0.0, roots_above(bottom, seedling_root_depth) -
                                                                 roots_above(top, seedling_root_depth)))
                          : 0.0f;
      top = bottom;
    }
  }
}

void read_soil_map(RecordFile& site) {
  for (int i = 1; i <= run_.nrow; ++i) {
    site.read("(50i1)", {Target::strided(&isoil(i, 1), run_.ncol, max_rows)});
    for (int j = 1; j <= run_.ncol; ++j) {
      const std::int32_t soil = isoil(i, j);
      if (!limits_of(input_entries, "soil_type").contains(soil) || soil > run_.nsoil)
        site.refuse(InputError(site.name(), site.record_number(), j, text_of(soil),
               "soil type must be one of the " + text_of(run_.nsoil) + " soil types of the site"));
    }
  }
}

// Saturation vapour pressure, mbar, after Bosen.
double saturation_vapour_pressure(double t) {
  return 33.8639 * (std::pow(0.00738 * t + 0.8072, 8) - 0.000019 * std::fabs(1.8 * t + 48.0) + 0.001316);
}

// Jensen-Haise coefficients of potential evapotranspiration.
void jensen_haise(float elevation, WarmestMonth warmest) {
  const float spread = static_cast<float>(saturation_vapour_pressure(warmest.high) -
                                          saturation_vapour_pressure(warmest.low));
  site_.ct = static_cast<float>(1.0 / (38.0 - 2.0 * elevation / 305.0 + 380.0 / spread));
  site_.tx = static_cast<float>(-2.5 - 0.14 * spread - elevation / 550.0);
}

// Every run repeats the same uniform sequences: restart the three streams and
// start the weather stream with one discarded draw. A host that asked for
// replicates restarts them from its own seed instead of 1.
void start_streams() {
  run_.iseed1 = run_.iseed2 = run_.iseed3 = -replicate_seed;
  weather_uniform(run_.iseed1);
}

void clear_plots() {
  for (int j = 1; j <= run_.ncol; ++j) {
    for (int i = 1; i <= run_.nrow; ++i) {
      ntree(i, j) = 0;
      bioms(i, j) = 0.0f;
      itop(i, j) = 2;
      for (int k = 1; k <= max_trees; ++k) {
        ispec(k, i, j) = 0;
        dbh(k, i, j) = 0.0f;
        icb(k, i, j) = 0;
        nogro(k, i, j) = 0;
      }
      for (int h = 1; h <= light_levels; ++h) al(h, i, j) = 1.0f;
      for (int h = 1; h <= leaf_layers; ++h) fla(h, i, j) = 0.0f;
      for (int m = 1; m <= months; ++m) flai(m, i, j) = 0.0f;
      const int soil = isoil(i, j);
      for (int l = 1; l <= site_.nlay[soil - 1]; ++l) sw(l, i, j) = fc(l, soil);
      for (int s = 1; s <= max_species; ++s) basp(s, i, j) = 0.0f;
    }
  }
}

// ---------------------------------------------------------------------------
// Species file.

constexpr int species_parameter_count = static_cast<int>(std::size(species_parameters));
constexpr int code_length = 4;
constexpr int species_name_length = 24;

// First column of a field of the parameter record.
constexpr int species_column(std::string_view name) {
  int column = 1;
  for (const SpeciesField& field : species_parameters) {
    column += field.blanks_before;
    if (name == field.name) return column;
    column += field.width;
  }
  throw "no such field of the species record";  // in a constant expression: a compile-time error
}
constexpr int iform_column = species_column("iform");
constexpr int ilite_column = species_column("ilite");
constexpr int initr_column = species_column("initr");
constexpr int regw_column = species_column("regw");

// The descriptor list of both records, put together from the layout.
constexpr auto species_descriptor = [] {
  std::array<char, 160> text{};
  std::size_t n = 0;
  const auto add = [&](std::string_view piece) {
    for (char c : piece) text[n++] = c;
  };
  add("(a4,2x,2a24,/");
  for (int k = 0; k < species_parameter_count; ++k) {
    if (k > 0) add(",");
    if (species_parameters[k].blanks_before > 0) add("1x,");
    add(species_parameters[k].descriptor);
  }
  add(")");
  return text;
}();
static_assert(std::string_view(species_descriptor.data()) ==
              "(a4,2x,2a24,/f5.0,f4.0,f7.3,f8.4,f7.4,f5.0,i3,1x,f5.0,f5.0,1x,i2,i2,i2,f3.0,i2,f4.0)");

// Checks the classes that select rows of the model's constant tables, and the
// sign of the seedling weight (only the first species may ask for equal
// weights with a negative one).
void check_species(const RecordFile& species, int s) {
  const int record = species.record_number();
  const auto out_of_table = [&](int column, std::int32_t value, const std::string& reason) {
    species.refuse(InputError(species.name(), record, column, text_of(value), reason));
  };
  if (!limits_of(input_entries, "leaf_form").contains(spp_.iform[s - 1]))
    out_of_table(iform_column, spp_.iform[s - 1], "leaf-form group" + must_be(0, leaf_forms));
  if (!limits_of(input_entries, "shade_class").contains(spp_.ilite[s - 1]))
    out_of_table(ilite_column, spp_.ilite[s - 1], "shade-tolerance class" + must_be(1, shade_classes));
  if (!limits_of(input_entries, "nitrogen_class").contains(spp_.initr[s - 1]))
    out_of_table(initr_column, spp_.initr[s - 1], "nitrogen class" + must_be(0, nitrogen_classes));
  if (s > 1 && spp_.regw[s - 1] < 0.0f)
    species.refuse(InputError(species.name(), record, regw_column, text_of(spp_.regw[s - 1]),
                              "only the first species may give a negative seedling weight"));
}

// The member of spp_ that a field of the parameter record fills for species x (0-based).
Target parameter_target(const SpeciesField& field, int x) {
  return field.real != nullptr ? Target((spp_.*field.real)[x]) : Target((spp_.*field.integer)[x]);
}

// Reads the two records of species s into spp_.
template <std::size_t... k>
void read_species_records(RecordFile& species, int s, std::index_sequence<k...>) {
  const int x = s - 1;
  char common_name[species_name_length], latin_name[species_name_length];
  species.read(species_descriptor.data(),
               {Target::text(spp_.scode[x], code_length), Target::text(common_name, species_name_length),
                Target::text(latin_name, species_name_length), parameter_target(species_parameters[k], x)...});
}

void read_species(RecordFile& species) {
  species.read("(i4)", {run_.nspec});
  if (!limits_of(input_entries, "n_species").contains(run_.nspec))
    reject(species, species.record_number(), 1, text_of(run_.nspec), "number of species" + must_be(0, max_species));
  for (int s = 1; s <= run_.nspec; ++s) {
    read_species_records(species, s, std::make_index_sequence<species_parameter_count>{});
    check_species(species, s);
    ndead(1, s) = ndead(2, s) = 0;
    fdrt(1, s) = fdrt(2, s) = 1.0f;
    spp_.fdd[s - 1] = 1.0f;
  }
}

// Seedling input weights, scaled so that all species together bring one
// seedling per 10 m2 of plot a year. A negative first weight asks for equal
// weights; a weight of 0 means the species never recruits.
void seedling_weights() {
  const int count = run_.nspec;
  if (count >= 1 && spp_.regw[0] < 0.0f)
    for (int s = 1; s <= count; ++s)
      if (spp_.regw[s - 1] != 0.0f) spp_.regw[s - 1] = 1.0f;
  float total = 0.0f;
  for (int s = 1; s <= count; ++s)
    if (spp_.regw[s - 1] > 0.0f) total = static_cast<float>(double(total) + spp_.regw[s - 1]);
  for (int s = 1; s <= count; ++s)
    if (spp_.regw[s - 1] != 0.0f)
      spp_.regw[s - 1] = static_cast<float>(double(spp_.regw[s - 1]) * (site_.parea / 10.0) / total);
}

}  // namespace

void read_control(RecordFile& control) {
  char title[72];
  control.read("(a72,10(/i5))", {Target::text(title, 72), run_.igrid, run_.nrow, run_.ncol, run_.nyear,
                                 run_.iprint, run_.itrace});
  if (!limits_of(input_entries, "plot_rows").contains(run_.nrow))
    reject(control, 3, 1, text_of(run_.nrow), "number of plot rows" + must_be(1, max_rows));
  if (!limits_of(input_entries, "plot_columns").contains(run_.ncol))
    reject(control, 4, 1, text_of(run_.ncol), "number of plot columns" + must_be(1, max_cols));
}

void read_site_and_species(RecordFile& site, RecordFile& species) {
  const SiteHeader header = read_site_header(site);
  read_soil_types(site);
  set_plot_area(site, header.shade_height);
  nitrogen_per_plot();
  const Climate climate = read_climate(site);
  precipitation_distribution(site, climate.precipitation_record);
  for (int m = 1; m <= months; ++m) site_.tmon[m - 1] = site_.tmean[m - 1];
  soil_layers();
  read_soil_map(site);
  jensen_haise(header.elevation, climate.warmest);
  read_species(species);
  seedling_weights();
}

void initialise(RecordFile& site, RecordFile& species) {
  read_site_and_species(site, species);
  start_streams();
  clear_plots();
  for (float& response : site_.fnit) response = 1.0f;
  run_.iyear = 0;
  finish_year();
}

}  // namespace tarvo::morva

// Seed s > 0 restarts the streams from -s at every later call; 0 or a
// negative seed brings back the fixed restart from -1.
extern "C" TARVO_API void tarvo_morva_seed(std::int32_t seed) {
  tarvo::exported([&] { tarvo::morva::replicate_seed = seed > 0 ? seed : 1; });
}
