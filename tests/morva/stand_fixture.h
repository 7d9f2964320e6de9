// Driving the gap model's step functions one by one, as a host may: blocks
// set by hand in a child process, exported functions called there, and the
// figures of interest reported back to the test through a probe file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <sstream>
#include <string>

#include "morva/gap_input.h"
#include "support/host.h"
#include "tarvo/morva.h"

namespace stand_test {

// Named numbers a child reports back, with every digit of a float. Names
// are single words.
class Probe {
 public:
  void put(const std::string& name, double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.17g", value);
    text_ += name + ' ' + buffer + '\n';
  }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};
using tarvo::test::Library;
using tarvo::test::WorkDir;

inline tarvo_morva_run& run() { return gap_test::run_block(); }
inline tarvo_morva_site& site() { return gap_test::site_block(); }
inline tarvo_morva_plots& plots() { return gap_test::plots_block(); }
inline tarvo_morva_trees& trees() { return gap_test::trees_block(); }
inline tarvo_morva_spp& spp() { return gap_test::spp_block(); }

// 1-based accessors in the model's index order.
inline int32_t& ntree(int i, int j) { return plots().ntree[j - 1][i - 1]; }
inline int32_t& isoil(int i, int j) { return plots().isoil[j - 1][i - 1]; }
inline int32_t& itop(int i, int j) { return plots().itop[j - 1][i - 1]; }
inline float& bioms(int i, int j) { return plots().bioms[j - 1][i - 1]; }
inline float& basp(int s, int i, int j) { return plots().basp[j - 1][i - 1][s - 1]; }
inline float& sw(int l, int i, int j) { return plots().sw[j - 1][i - 1][l - 1]; }
inline float& flai(int m, int i, int j) { return plots().flai[j - 1][i - 1][m - 1]; }
inline float& fla(int h, int i, int j) { return plots().fla[j - 1][i - 1][h - 1]; }
inline float& al(int h, int i, int j) { return plots().al[j - 1][i - 1][h - 1]; }
inline int32_t& ispec(int k, int i, int j) { return trees().ispec[j - 1][i - 1][k - 1]; }
inline float& dbh(int k, int i, int j) { return trees().dbh[j - 1][i - 1][k - 1]; }
inline int32_t& icb(int k, int i, int j) { return trees().icb[j - 1][i - 1][k - 1]; }
inline int32_t& nogro(int k, int i, int j) { return trees().nogro[j - 1][i - 1][k - 1]; }
inline float& fc(int l, int k) { return site().fc[k - 1][l - 1]; }
inline float& wp(int l, int k) { return site().wp[k - 1][l - 1]; }
inline float& fc75(int l, int k) { return site().fc75[k - 1][l - 1]; }
inline float& rootf(int l, int k) { return site().rootf[k - 1][l - 1]; }
inline float& rootf20(int l, int k) { return site().rootf20[k - 1][l - 1]; }
inline float& fdrt(int e, int s) { return spp().fdrt[s - 1][e - 1]; }
inline int32_t& ndead(int e, int s) { return spp().ndead[s - 1][e - 1]; }

// Calls an exported step function of one plot.
inline void step(const char* name, int i, int j) {
  Library::get().function<void(int32_t*, int32_t*)>(name)(&i, &j);
}
inline void call(const char* name) { Library::get().function<void()>(name)(); }
inline float uniform(const char* name, int32_t& seed) { return Library::get().function<float(int32_t*)>(name)(&seed); }

// All blocks zero, a grid of nrow x ncol plots of 100 m2 without trees in full
// light, nspec species that tolerate everything, and every response at 1.
inline void reset_blocks(int nrow, int ncol, int nspec) {
  std::memset(&run(), 0, sizeof(tarvo_morva_run));
  std::memset(&site(), 0, sizeof(tarvo_morva_site));
  std::memset(&plots(), 0, sizeof(tarvo_morva_plots));
  std::memset(&trees(), 0, sizeof(tarvo_morva_trees));
  std::memset(&spp(), 0, sizeof(tarvo_morva_spp));
  run().nrow = nrow;
  run().ncol = ncol;
  run().nspec = nspec;
  run().iprint = 1;
  run().itrace = 1;
  run().maxtr = 100;
  run().nrise = 1;
  run().iseed1 = run().iseed2 = run().iseed3 = -1;
  site().plotin = site().parea = 100;
  site().xk = 0.4f;
  site().fbeam = 0.6f;
  site().fdiff = 0.4f;
  site().dstart = 1;
  site().dend = 365;
  site().seaslen = 365;
  for (float& f : site().fnit) f = 1;
  for (int j = 1; j <= ncol; ++j)
    for (int i = 1; i <= nrow; ++i) {
      isoil(i, j) = 1;
      itop(i, j) = 2;
      for (int h = 1; h <= 86; ++h) al(h, i, j) = 1;
    }
  for (int s = 1; s <= nspec; ++s) {
    std::memcpy(spp().scode[s - 1], "SP  ", 4);
    spp().scode[s - 1][2] = static_cast<char>('0' + s / 10);
    spp().scode[s - 1][3] = static_cast<char>('0' + s % 10);
    spp().agemx[s - 1] = 1e9f;
    spp().dbhmx[s - 1] = 100;
    spp().hb1[s - 1] = 35;
    spp().hb2[s - 1] = -0.03f;
    spp().hb3[s - 1] = 1.1f;
    spp().grate[s - 1] = 200;
    spp().iform[s - 1] = 1;
    spp().fdd[s - 1] = 1;
    spp().ilite[s - 1] = 5;
    spp().idrt[s - 1] = 10;
    spp().fdrt[s - 1][0] = spp().fdrt[s - 1][1] = 1;
  }
}

// Runs `body` in a child process working in `dir` and returns what it put in
// its probe; "returned" is 1 when the body ran to its end.
inline std::map<std::string, double> in_child(const WorkDir& dir, const std::function<void(Probe&)>& body,
                                              std::string* error_output = nullptr) {
  const tarvo::test::CallResult call = tarvo::test::call_in(dir, [&] {
    Probe probe;
    body(probe);
    probe.put("returned", 1);
    std::FILE* file = std::fopen("probe.txt", "w");
    if (file == nullptr) return 1;
    const std::string text = probe.text();
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
    return 0;
  });
  if (error_output != nullptr) *error_output = call.error_output;
  std::map<std::string, double> values;
  std::istringstream in(dir.read("probe.txt"));
  std::string name;
  std::string value;
  while (in >> name >> value) values[name] = std::strtod(value.c_str(), nullptr);
  if (call.signal != 0) values["signal"] = call.signal;
  return values;
}

}  // namespace stand_test
