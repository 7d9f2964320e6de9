// The gap model's entry point: read the three input files, initialise, and
// run the years, each one weather for the site and then every plot's water
// balance, mortality, growth, recruitment and bookkeeping, then the grid.
#include <string>

#include "core/boundary.h"
#include "core/error.h"
#include "core/fixed_reader.h"
#include "core/kept_blocks.h"
#include "morva/blocks.h"
#include "morva/demography.h"
#include "morva/driver.h"
#include "morva/light.h"
#include "morva/params.h"
#include "morva/soil_water.h"
#include "morva/weather.h"

namespace tarvo::morva {
namespace {

void simulate_year() {
  draw_year_weather();
  // The grid was checked against the limits when the control file was read.
  for (int j = 1; j <= run_.ncol; ++j) {
    for (int i = 1; i <= run_.nrow; ++i) {
      soil_water_balance(i, j);
      kill_trees(i, j);
      grow_trees(i, j);
      recruit(i, j);
      keep_books(i, j, run_.igrid == 1);
    }
  }
  finish_year();
}

}  // namespace

void run_model() {
  RecordFile control = RecordFile::open(control_file_name, OpenStatus::old);
  RecordFile site = RecordFile::open(site_file_name, OpenStatus::old);
  RecordFile species = RecordFile::open(species_file_name, OpenStatus::old);
  read_control(control);
  initialise(site, species);
  run_.iyear = 1;
  const std::int32_t years = run_.nyear;
  for (std::int32_t year = 1; year <= years; ++year) {
    simulate_year();
    run_.iyear = year + 1;
  }
}

void check_model(std::vector<InputError>& faults) {
  KeptBlocks kept(run_, site_, plots_, trees_, spp_);
  RecordFile control = RecordFile::open_to_check(control_file_name, OpenStatus::old);
  RecordFile site = RecordFile::open_to_check(site_file_name, OpenStatus::old);
  RecordFile species = RecordFile::open_to_check(species_file_name, OpenStatus::old);
  for (RecordFile* file : {&control, &site, &species}) file->keep_field_faults(&faults);
  read_control(control);
  read_site_and_species(site, species);
}

void initialise_from_files() {
  const bool grid_fits = run_.nrow >= 1 && run_.nrow <= max_rows && run_.ncol >= 1 && run_.ncol <= max_cols;
  if (!grid_fits)
    throw InputError(site_file_name, "the plot grid in run_ must be 1 to " + std::to_string(max_rows) +
                                         " rows and 1 to " + std::to_string(max_cols) + " columns");
  RecordFile site = RecordFile::open(site_file_name, OpenStatus::old);
  RecordFile species = RecordFile::open(species_file_name, OpenStatus::old);
  initialise(site, species);
}

}  // namespace tarvo::morva

using namespace tarvo;
using namespace tarvo::morva;

extern "C" void morva_(void) { exported(run_model); }

extern "C" void initl_(void) { exported(initialise_from_files); }
