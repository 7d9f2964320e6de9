// A small gap-model input set, written field by field in the fixed columns of
// the three input files, and a probe that reads the exported blocks after a
// call of morva_ in a child process.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/host.h"
#include "tarvo/morva.h"

namespace gap_test {

// Right-aligns text in a field of `width` columns.
inline std::string field(const std::string& text, int width) {
  return text.size() >= static_cast<std::size_t>(width) ? text : std::string(width - text.size(), ' ') + text;
}
inline std::string field(int value, int width) { return field(std::to_string(value), width); }
// A real with its decimal point, so that the field reads as written.
inline std::string field(double value, int width, int decimals) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
  return field(buffer, width);
}
// A real with as few decimals as show it exactly (at least one), for the
// climate tables.
inline std::string compact(double value, int width) {
  for (int decimals = 1; decimals < 4; ++decimals) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    if (std::abs(std::strtod(buffer, nullptr) - value) < 1e-9) return field(buffer, width);
  }
  return field(value, width, 4);
}
inline std::string left(const std::string& text, int width) {
  return text.size() >= static_cast<std::size_t>(width) ? text.substr(0, width)
                                                         : text + std::string(width - text.size(), ' ');
}

struct SoilType {
  int layers_declared = -1;  // nlay as written; -1 writes the number of layers given
  double avn = 5.0;
  std::vector<double> thick{10, 10, 20};
  std::vector<double> fc{3, 3, 5};
  std::vector<double> wp{1, 1, 2};
};

struct Species {
  std::string code = "SUMA";
  double agemx = 400, dbhmx = 100, hb1 = 35.0, hb2 = -0.06, hb3 = 1.2, grate = 170;
  int iform = 1;
  double ddmin = 1000, ddmax = 3000;
  int ilite = 5, idrt = 3, initr = 1;
  double regw = 2;
  int nsprt = 2;
  double sprtmx = 30;
};

struct Input {
  // Control file.
  int igrid = 0, nrow = 2, ncol = 3, nyear = 0, iprint = 1, itrace = 1;
  // Site header.
  double elevation = 300, sunang = 1.2, fbeam = 0.4, fdiff = 0.6, xk = 0.4;
  double plotin = 100, shadeh = 10;
  int nsoil_declared = -1;  // -1 writes the number of soil types given
  double finflow = 0.1;
  std::vector<SoilType> soils{SoilType{}};
  double tmean[12] = {-5, -4, 0, 7, 13, 18, 21, 20, 15, 9, 3, -2};
  double tsd[12] = {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2};
  double pmean[12] = {5, 5, 6, 7, 8, 9, 9, 8, 7, 6, 6, 5};
  double psd[12] = {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2};
  double rad[12] = {150, 220, 310, 400, 480, 520, 520, 460, 360, 250, 160, 120};
  double twmin = 15, twmax = 28;
  std::vector<std::string> soil_map{"111", "111"};
  // Species file.
  int nspec_declared = -1;  // -1 writes the number of species given
  std::vector<Species> species{Species{}};

  std::string control_text() const {
    std::ostringstream out;
    out << left("A small test stand", 72) << '\n';
    for (int value : {igrid, nrow, ncol, nyear, iprint, itrace}) out << field(value, 5) << '\n';
    return out.str();
  }

  std::string site_text() const {
    std::ostringstream out;
    out << left("Test site", 24) << '\n';
    out << field(45.0, 6, 1) << field(-84.0, 6, 1) << field(elevation, 7, 1) << '\n';
    out << field(sunang, 6, 2) << field(fbeam, 6, 2) << field(fdiff, 6, 2) << '\n';
    out << field(xk, 6, 3) << '\n';
    out << field(plotin, 4, 0) << field(shadeh, 4, 0) << '\n';
    const int nsoil = nsoil_declared >= 0 ? nsoil_declared : static_cast<int>(soils.size());
    out << field(nsoil, 5) << field(finflow, 6, 2) << '\n';
    for (const SoilType& soil : soils) {
      const int layers = soil.layers_declared >= 0 ? soil.layers_declared : static_cast<int>(soil.thick.size());
      out << field(layers, 5) << field(soil.avn, 6, 2) << "  " << left("loam", 20) << '\n';
      if (soil.thick.empty()) out << '\n';
      for (std::size_t l = 0; l < soil.thick.size(); ++l)
        out << field(soil.thick[l], 6, 2) << field(soil.fc[l], 6, 2) << field(soil.wp[l], 6, 2) << '\n';
    }
    for (const double* row : {tmean, tsd, pmean, psd}) {
      for (int m = 0; m < 12; ++m) out << compact(row[m], 5);
      out << '\n';
    }
    for (int m = 0; m < 12; ++m) out << field(rad[m], 6, 1);
    out << '\n' << field(twmin, 6, 2) << field(twmax, 6, 2) << '\n';
    for (const std::string& row : soil_map) out << row << '\n';
    return out.str();
  }

  std::string species_text() const {
    std::ostringstream out;
    const int nspec = nspec_declared >= 0 ? nspec_declared : static_cast<int>(species.size());
    out << field(nspec, 4) << '\n';
    for (const Species& s : species) {
      out << left(s.code, 4) << "  " << left("common name", 24) << left("latin name", 24) << '\n';
      out << field(s.agemx, 5, 0) << field(s.dbhmx, 4, 0) << field(s.hb1, 7, 3) << field(s.hb2, 8, 4)
          << field(s.hb3, 7, 4) << field(s.grate, 5, 0) << field(s.iform, 3) << ' ' << field(s.ddmin, 5, 0)
          << field(s.ddmax, 5, 0) << ' ' << field(s.ilite, 2) << field(s.idrt, 2) << field(s.initr, 2)
          << field(s.regw, 3, 0) << field(s.nsprt, 2) << field(s.sprtmx, 4, 0) << '\n';
    }
    return out.str();
  }

  void write(const tarvo::test::WorkDir& dir) const {
    dir.write("m_control_inp.txt", control_text());
    dir.write("m_site_inp.txt", site_text());
    dir.write("m_species_inp.txt", species_text());
  }
};

// Named numbers a child process reports back to the test.
class Probe {
 public:
  Probe() { out_.precision(17); }
  void put(const std::string& name, double value) { out_ << name << ' ' << value << '\n'; }
  std::string text() const { return out_.str(); }

 private:
  std::ostringstream out_;
};

struct ProbeResult {
  tarvo::test::CallResult call;
  std::map<std::string, double> values;
};

// Calls morva_ in a child working in `dir`, then lets `look` read the blocks
// of the child's library and report what it sees.
inline ProbeResult run_and_probe(const tarvo::test::WorkDir& dir, const std::function<void(Probe&)>& look) {
  ProbeResult result;
  result.call = tarvo::test::call_in(dir, [&] {
    tarvo::test::Library::get().function<void()>("morva_")();
    Probe probe;
    look(probe);
    std::FILE* file = std::fopen("probe.txt", "w");
    if (file == nullptr) return 1;
    const std::string text = probe.text();
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
    return 0;
  });
  std::istringstream in(dir.read("probe.txt"));
  std::string name;
  double value;
  while (in >> name >> value) result.values[name] = value;
  return result;
}

// The exported blocks of the library in the current process.
inline tarvo_morva_run& run_block() { return *tarvo::test::Library::get().data<tarvo_morva_run>("run_"); }
inline tarvo_morva_site& site_block() { return *tarvo::test::Library::get().data<tarvo_morva_site>("site_"); }
inline tarvo_morva_plots& plots_block() { return *tarvo::test::Library::get().data<tarvo_morva_plots>("plots_"); }
inline tarvo_morva_trees& trees_block() { return *tarvo::test::Library::get().data<tarvo_morva_trees>("trees_"); }
inline tarvo_morva_spp& spp_block() { return *tarvo::test::Library::get().data<tarvo_morva_spp>("spp_"); }

}  // namespace gap_test
