// Reading the gap model's three input files and initialising its blocks.
#pragma once

#include "core/fixed_reader.h"

namespace tarvo::morva {

inline constexpr const char* control_file_name = "m_control_inp.txt";
inline constexpr const char* site_file_name = "m_site_inp.txt";
inline constexpr const char* species_file_name = "m_species_inp.txt";

// Reads the control file (title, light mode, grid, years, report intervals)
// into run_ and checks the grid against the limits.
void read_control(RecordFile& control);

// Reads the site and species files, initialises every block for year 0 and
// writes the year-0 reports. Raises OutputError when a report cannot be
// written. Input beyond the model's limits raises
// InputError before anything is written.
void initialise(RecordFile& site, RecordFile& species);

// The reading part of initialise: the site and species files read into the
// blocks and checked, with the values derived from them; no random stream
// started, no plot cleared, nothing written.
void read_site_and_species(RecordFile& site, RecordFile& species);

}  // namespace tarvo::morva
