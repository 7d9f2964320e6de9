/*
 * Turns the data of one experiment into a single HTML page that carries its own styles, scripts
 * and numbers. report_page reads the experiment and hands it to page_of, which writes the
 * provenance and the run tally as HTML and embeds the result of page_data, a JSON object with the
 * sample, outputs, sensitivity and calibration. The JSON is put together by hand from strings, so
 * free text must go through json_text and numbers that may not be finite through json_number; text
 * in the HTML goes through html_text. The functions share no state: each takes the data and
 * returns a string.
 */
#include "app/report/page.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <sstream>

#include "app/figures/names.h"
#include "app/host/catalogue.h"
#include "app/host/text.h"
#include "app/report/assets.h"

namespace tarvo::app::report {

namespace {

// ---- writing JSON ----

std::string json_text(std::string_view text) {
  // Adds the quotes itself, so callers must not. Bytes of 0x80 and above pass unchanged, which
  // keeps UTF-8 text as it is.
  std::string out = "\"";
  for (const char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      // Nothing in the data can close the script element it stands in.
      case '<': out += "\\u003c"; break;
      case '>': out += "\\u003e"; break;
      case '&': out += "\\u0026"; break;
      default:
        // The cast matters where char is signed: a byte of a UTF-8 character would be negative
        // there and be taken for a control character.
        if (static_cast<unsigned char>(c) < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
          out += escaped;
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

// A number with as many significant digits as a picture needs; null for
// NaN and infinities, which JSON cannot hold.
std::string json_number(double value, int digits = 5) {
  if (!std::isfinite(value)) return "null";
  char text[40];
  // With 5 digits 1234567 becomes 1.2346e+06, which is valid JSON.
  std::snprintf(text, sizeof text, "%.*g", digits, value);
  return text;
}

// The scale is applied before rounding, so the digits count for the scaled number. A NaN becomes
// null and keeps its place, so arrays that run in parallel stay aligned.
std::string json_numbers(const std::vector<double>& values, int digits = 5, double scale = 1) {
  std::string out = "[";
  for (std::size_t i = 0; i < values.size(); ++i) out += (i == 0 ? "" : ",") + json_number(values[i] * scale, digits);
  return out + "]";
}

std::string json_integers(const std::vector<int>& values) {
  std::string out = "[";
  for (std::size_t i = 0; i < values.size(); ++i) out += (i == 0 ? "" : ",") + std::to_string(values[i]);
  return out + "]";
}

std::string json_texts(const std::vector<std::string>& values) {
  std::string out = "[";
  for (std::size_t i = 0; i < values.size(); ++i) out += (i == 0 ? "" : ",") + json_text(values[i]);
  return out + "]";
}

// ---- what things are called ----

// ---- the parts of the data ----

// The species of the experiment's base inputs (OUT/base), by name.
MemberNames members_of(const ExperimentData& data) {
  // An unknown model gives no member names, and the titles are then made without them.
  const ModelInfo* model = find_model(data.model);
  return model == nullptr ? MemberNames{} : member_names_in(*model, join_path(data.dir, "base"));
}

// Writes one object for each per-run output. The time axis and quantiles are added only when a
// band has the same key, and the observations only inside that, as they are drawn over the band.
// Values, quantiles and observations share the scale of the output's title, so they agree with the
// unit it names.
std::string outputs_json(const ExperimentData& data) {
  const MemberNames members = members_of(data);
  // The distinct runs of the model's run set. The heading names the run only if there are several;
  // with one it would tell the reader nothing.
  std::set<int> set_runs;
  for (const PerRun& output : data.per_run) set_runs.insert(output.key.set_run);
  // A named empty vector lets both arms of the choice below be objects that outlive it, so
  // observations is a plain reference and nothing is copied.
  const std::vector<Observation> none;
  const std::vector<Observation>& observations = data.calibration ? data.calibration->observations : none;
  std::string out = "[";
  bool first = true;
  for (const PerRun& per_run : data.per_run) {
    const auto band = std::find_if(data.bands.begin(), data.bands.end(), [&](const Band& b) { return b.key == per_run.key; });
    const OutputTitle titled = output_title(per_run.key.file, per_run.key.variable, per_run.unit, members);
    std::string heading = titled.quantity;
    if (set_runs.size() > 1) heading += ", run " + std::to_string(per_run.key.set_run) + " of the model's run set";
    out += first ? "\n{" : ",\n{";
    first = false;
    out += "\"name\":" + json_text(per_run.key.variable) + ",\"file\":" + json_text(per_run.key.file) +
           ",\"set_run\":" + std::to_string(per_run.key.set_run) + ",\"heading\":" + json_text(heading) +
           ",\"title\":" + json_text(titled.title) + ",\"statistic\":" + json_text(per_run.statistic) +
           ",\"per_run\":" + json_numbers(per_run.values, 5, titled.scale);
    if (band != data.bands.end()) {
      // Times get 7 digits where values get 5: 12345.6 would be rounded to 12346 with 5, and close
      // times would fall together.
      out += ",\"time_title\":" + json_text(time_axis_title(band->key.file)) + ",\"runs\":" + std::to_string(band->runs) +
             ",\"every\":" + std::to_string(band->thinned_every) + ",\"time\":" + json_numbers(band->time, 7) +
             ",\"q05\":" + json_numbers(band->q05, 5, titled.scale) + ",\"q25\":" + json_numbers(band->q25, 5, titled.scale) +
             ",\"q50\":" + json_numbers(band->q50, 5, titled.scale) + ",\"q75\":" + json_numbers(band->q75, 5, titled.scale) +
             ",\"q95\":" + json_numbers(band->q95, 5, titled.scale);
      std::vector<double> times, values;
      // An observation without a file matches the variable in any file; the run of the set must
      // agree in either case.
      for (const Observation& o : observations)
        if (o.variable == per_run.key.variable && (o.file.empty() || o.file == per_run.key.file) &&
            o.set_run == per_run.key.set_run) {
          times.push_back(o.time);
          values.push_back(o.value);
        }
      // The key is left out, not written empty, when nothing was observed.
      if (!times.empty())
        out += ",\"observed\":{\"time\":" + json_numbers(times, 7) + ",\"value\":" + json_numbers(values, 5, titled.scale) + "}";
    }
    out += "}";
  }
  return out + "]";
}

// names and values run in parallel: values[p] holds the sampled values of names[p]. They are
// written with 7 digits. model may be null and is handed on to parameter_title as it is.
std::string sample_json(const ExperimentData& data, const ModelInfo* model) {
  std::string out = "{\"total\":" + std::to_string(data.sample.total_runs) + ",\"runs\":" + json_integers(data.sample.runs) +
                    ",\"parameters\":[";
  for (std::size_t p = 0; p < data.sample.names.size(); ++p)
    out += std::string(p == 0 ? "" : ",") + "{\"name\":" + json_text(data.sample.names[p]) + ",\"title\":" +
           json_text(parameter_title(model, data.sample.names[p])) + ",\"values\":" + json_numbers(data.sample.values[p], 7) + "}";
  return out + "]}";
}

// Writes one object for each group of indices. Within an index, "value", "low", "high" and "flag"
// hold one item per parameter, in the order of "parameters", and "over_rounds" holds one object
// per parameter with its course over the rounds.
std::string sensitivity_json(const ExperimentData& data, const ModelInfo* model) {
  std::string out = "[";
  bool first = true;
  for (const IndexGroup& group : index_groups(data.sensitivity)) {
    std::vector<std::string> titles;
    for (const std::string& parameter : group.parameters) titles.push_back(parameter_title(model, parameter));
    const OutputTitle output = variable_title(model, group.output);
    out += first ? "\n{" : ",\n{";
    first = false;
    out += "\"output\":" + json_text(group.output) + ",\"heading\":" + json_text(output.quantity) +
           ",\"statistic\":" + json_text(group.statistic) + ",\"parameters\":" + json_texts(titles) +
           ",\"rounds\":" + json_integers(group.rounds) + ",\"runs\":" + json_integers(group.runs) + ",\"indices\":{";
    for (std::size_t i = 0; i < group.indices.size(); ++i) {
      const std::string& index = group.indices[i];
      out += (i == 0 ? "" : ",") + json_text(index) + ":{";
      std::vector<std::string> value, low, high, flags;
      std::string rounds = "[";
      for (std::size_t p = 0; p < group.parameters.size(); ++p) {
        std::vector<double> over, over_low, over_high;
        for (int round : group.rounds) {
          // A round without a row gives NAN, written as null, so each array has one place per
          // round: with rounds 1, 2 and 3 and no row for 2, the values read like [0.4,null,0.6].
          const SensitivityRow* row = group.find(index, group.parameters[p], round);
          over.push_back(row == nullptr ? NAN : row->value);
          over_low.push_back(row == nullptr ? NAN : row->low);
          over_high.push_back(row == nullptr ? NAN : row->high);
        }
        // The row that group.last picks stands for the parameter in the plain lists; if there is
        // none, the numbers are null and the flag is empty.
        const SensitivityRow* last = group.last(index, group.parameters[p]);
        value.push_back(json_number(last == nullptr ? NAN : last->value, 4));
        low.push_back(json_number(last == nullptr ? NAN : last->low, 4));
        high.push_back(json_number(last == nullptr ? NAN : last->high, 4));
        flags.push_back(json_text(last == nullptr ? "" : last->flag));
        rounds += std::string(p == 0 ? "" : ",") + "{\"value\":" + json_numbers(over, 4) + ",\"low\":" +
                  json_numbers(over_low, 4) + ",\"high\":" + json_numbers(over_high, 4) + "}";
      }
      // Joins items that are JSON already. json_texts would quote them once more and turn the
      // numbers into strings.
      auto list = [](const std::vector<std::string>& items) {
        std::string text = "[";
        for (std::size_t k = 0; k < items.size(); ++k) text += (k == 0 ? "" : ",") + items[k];
        return text + "]";
      };
      // The "]" that closes the rounds array, opened with the string itself, is in the last piece
      // here.
      out += "\"value\":" + list(value) + ",\"low\":" + list(low) + ",\"high\":" + list(high) + ",\"flag\":" + list(flags) +
             ",\"over_rounds\":" + rounds + "]}";
    }
    out += "}}";
  }
  return out + "]";
}

// The least of each generation's values (an objective is minimised), and
// the run that has it.
struct PerGeneration {
  // One number for each stretch of equal generation numbers, in the order of the rows; best_row
  // runs parallel to it.
  std::vector<int> generations;
  std::vector<std::size_t> best_row;  // row of calibration of each generation's least first objective
};

// Goes through the rows once and compares each with the last generation only, so the rows of a
// generation must stand together; one that came back later would get a second item. Generations
// {1, 1, 2} with objective {5, 3, 4} give generations {1, 2} and best_row {1, 2}.
PerGeneration per_generation(const Calibration& calibration) {
  PerGeneration result;
  // Only the first objective decides. Without any objective the pointer is null, and the first row
  // of each generation stands for it.
  const std::vector<double>* objective =
      calibration.objectives.empty() ? nullptr : &calibration.columns.at(calibration.objectives.front());
  for (std::size_t i = 0; i < calibration.generation.size(); ++i) {
    const int generation = calibration.generation[i];
    if (result.generations.empty() || result.generations.back() != generation) {
      result.generations.push_back(generation);
      result.best_row.push_back(i);
      continue;
    }
    // A reference into the result, so the assignment below replaces the row in place. The strict
    // comparison keeps the earliest run on a tie.
    std::size_t& best = result.best_row.back();
    if (objective != nullptr && (*objective)[i] < (*objective)[best]) best = i;
  }
  return result;
}

// Writes the columns of the calibration, the best run's series beside their observations, and the
// trade-off between objectives when there are at least two.
std::string calibration_json(const Calibration& calibration, const ModelInfo* model) {
  const PerGeneration generations = per_generation(calibration);
  // "best" takes this column's values at the rows where the first objective is least, so for
  // another objective or a metric it is not that column's own minimum. A name without a column
  // makes at() throw.
  auto column_json = [&](const std::string& name, const std::string& title) {
    const std::vector<double>& values = calibration.columns.at(name);
    std::vector<double> best;
    for (std::size_t row : generations.best_row) best.push_back(values[row]);
    return "{\"name\":" + json_text(name) + ",\"title\":" + json_text(title) + ",\"all\":" + json_numbers(values, 6) +
           ",\"best\":" + json_numbers(best, 6) + "}";
  };
  // Parameters get a title from the model; objectives and metrics are shown under their own names.
  auto columns_json = [&](const std::vector<std::string>& names, bool parameters) {
    std::string out = "[";
    for (std::size_t i = 0; i < names.size(); ++i)
      out += (i == 0 ? "" : ",") + column_json(names[i], parameters ? parameter_title(model, names[i]) : names[i]);
    return out + "]";
  };
  std::string out = "{\"generations\":" + json_integers(generations.generations) +
                    ",\"generation\":" + json_integers(calibration.generation) + ",\"best_run\":" +
                    std::to_string(calibration.best_run) + ",\"objectives\":" + columns_json(calibration.objectives, false) +
                    ",\"metrics\":" + columns_json(calibration.metrics, false) +
                    ",\"parameters\":" + columns_json(calibration.parameters, true) + ",\"observed\":[";
  bool first = true;
  // Each series is a pair of times and values. Those without a matching observation are left out,
  // as there is nothing to compare them with.
  for (const auto& [key, series] : calibration.best) {
    std::vector<double> times, values;
    for (const Observation& o : calibration.observations)
      if (o.variable == key.variable && (o.file.empty() || o.file == key.file) && o.set_run == key.set_run) {
        times.push_back(o.time);
        values.push_back(o.value);
      }
    if (times.empty()) continue;
    const OutputTitle titled = output_title(key.file, key.variable, "");
    out += std::string(first ? "" : ",") + "{\"heading\":" + json_text(titled.quantity) + ",\"title\":" +
           json_text(titled.title) + ",\"time_title\":" + json_text(time_axis_title(key.file)) + ",\"time\":" +
           json_numbers(series.first, 7) + ",\"value\":" + json_numbers(series.second, 5, titled.scale) +
           ",\"observed\":{\"time\":" + json_numbers(times, 7) + ",\"value\":" + json_numbers(values, 5, titled.scale) + "}}";
    // Cleared only after an object is written. A series skipped above must not clear it, or the
    // list would start with a comma.
    first = false;
  }
  out += "]";
  // One objective has no trade-off to show, so the "pareto" key is absent then.
  if (calibration.objectives.size() >= 2) {
    std::vector<std::vector<double>> points;
    const auto& x = calibration.columns.at(calibration.objectives[0]);
    const auto& y = calibration.columns.at(calibration.objectives[1]);
    // Point i holds the objectives of row i, so the indices that pareto_front returns can be used
    // on x and y directly. Each objective's column needs a value for every run.
    for (std::size_t i = 0; i < calibration.run.size(); ++i) {
      std::vector<double> point;
      for (const std::string& objective : calibration.objectives) point.push_back(calibration.columns.at(objective)[i]);
      points.push_back(std::move(point));
    }
    // The front is found over all the objectives, but only the first two are drawn. With three or
    // more, a point of the front can therefore look beaten in the picture.
    std::vector<std::size_t> front = pareto_front(points);
    // Puts the front in rising order of the first objective, so that its points can be joined from
    // left to right.
    std::sort(front.begin(), front.end(), [&](std::size_t a, std::size_t b) { return x[a] < x[b]; });
    std::vector<double> front_x, front_y;
    for (std::size_t i : front) {
      front_x.push_back(x[i]);
      front_y.push_back(y[i]);
    }
    out += ",\"pareto\":{\"x_title\":" + json_text(calibration.objectives[0]) + ",\"y_title\":" +
           json_text(calibration.objectives[1]) + ",\"x\":" + json_numbers(x, 6) + ",\"y\":" + json_numbers(y, 6) +
           ",\"front_x\":" + json_numbers(front_x, 6) + ",\"front_y\":" + json_numbers(front_y, 6) + "}";
  }
  return out + "}";
}

// ---- the page's text ----

std::string html_text(std::string_view text) {
  // Each character is looked at once, so the & of a new entity is not escaped again. A single
  // quote stays as it is: the result fits in element text and in attributes with double quotes.
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// The facts of meta in the order a reader looks for them; the rest after.
std::vector<std::pair<std::string, std::string>> provenance(const std::map<std::string, std::string>& meta) {
  // These keys come first, in this order, and one that meta lacks is skipped.
  static const char* order[] = {"model", "method", "tarvo_version", "commit", "compiler", "os", "host",
                                "command_line", "started", "ended", "plan", "design", "base_dir"};
  std::vector<std::pair<std::string, std::string>> facts;
  std::set<std::string> shown;
  for (const char* key : order)
    if (const auto found = meta.find(key); found != meta.end()) {
      facts.emplace_back(key, found->second);
      shown.insert(key);
    }
  // Adds the facts that are not shown yet and match, in the sorted order of the map. shown keeps a
  // key from appearing twice when it fits several rules.
  auto add_matching = [&](auto&& matches) {
    for (const auto& [key, value] : meta)
      if (shown.count(key) == 0 && matches(key)) {
        facts.emplace_back(key, value);
        shown.insert(key);
      }
  };
  // Seeds come before checksums, so a key such as "checksum_seed" stands among the seeds. The rule
  // that takes everything must be last, or it would leave nothing for the others.
  add_matching([](const std::string& key) { return key.find("seed") != std::string::npos; });
  add_matching([](const std::string& key) { return key.starts_with("checksum"); });
  add_matching([](const std::string&) { return true; });
  return facts;
}

std::string provenance_html(const ExperimentData& data) {
  std::ostringstream html;
  html << "<section id=\"provenance\"><h2>Provenance</h2><table class=\"facts\">\n";
  for (const auto& [key, value] : provenance(data.meta)) {
    html << "<tr><th>" << html_text(key) << "</th><td>";
    // Long values and those of several lines are folded away to keep the table short. The 160
    // counts bytes before escaping.
    if (value.find('\n') != std::string::npos || value.size() > 160)
      html << "<details><summary>" << std::count(value.begin(), value.end(), '\n') << " lines</summary><pre>"
           << html_text(value) << "</pre></details>";
    else
      html << "<code>" << html_text(value) << "</code>";
    html << "</td></tr>\n";
  }
  html << "</table></section>\n";
  return html.str();
}

std::string runs_html(const RunTally& tally) {
  std::ostringstream html;
  // The class of the failed count depends on whether there is any failure, so the style can make
  // it stand out only then.
  html << "<section id=\"runs\"><h2>Runs</h2><p class=\"tally\"><span class=\"ok\">" << tally.ok << " ok</span>, <span class=\""
       << (tally.failed > 0 ? "failed" : "none") << "\">" << tally.failed << " failed</span>";
  if (tally.pending > 0) html << ", " << tally.pending << " not run yet";
  if (!tally.hosts.empty()) {
    html << "; on ";
    // Names at most 8 hosts and counts the rest: with 11, the text ends in "and 3 more hosts".
    for (std::size_t i = 0; i < tally.hosts.size() && i < 8; ++i) html << (i == 0 ? "" : ", ") << html_text(tally.hosts[i]);
    if (tally.hosts.size() > 8) html << " and " << tally.hosts.size() - 8 << " more hosts";
  }
  html << ".</p>\n";
  if (!tally.failures.empty()) {
    html << "<table class=\"failures\"><tr><th>runs</th><th>message</th><th>first runs</th></tr>\n";
    for (const FailureGroup& group : tally.failures) {
      html << "<tr><td>" << group.count << "</td><td><pre>" << html_text(group.message.empty() ? "(no message)" : group.message)
           << "</pre></td><td>";
      for (std::size_t i = 0; i < group.runs.size(); ++i) html << (i == 0 ? "" : ", ") << group.runs[i];
      // A group may list fewer runs than it counts, and the dots say so: a count of 40 with 10
      // runs listed ends in ", ...". The cast avoids comparing a signed count with an unsigned
      // size.
      if (static_cast<std::size_t>(group.count) > group.runs.size()) html << ", ...";
      html << "</td></tr>\n";
    }
    html << "</table>\n";
  }
  html << "</section>\n";
  return html.str();
}

// A known model adds its title and name, an unknown one the name found in the data, and an empty
// one nothing. The result is plain text; page_of escapes it in both places where it stands.
std::string page_title(const ExperimentData& data) {
  const ModelInfo* model = find_model(data.model);
  std::string title = "tarvo " + data.method;
  if (model != nullptr) title += ": " + std::string(model->title) + " (" + std::string(model->name) + ")";
  else if (!data.model.empty()) title += ": " + data.model;
  return title;
}

}  // namespace

// The object the page's script works from. "calibration" is present only if the experiment has
// one, while the other keys are written even when their lists are empty. The text is fit to stand
// in a script element as it is, because json_text escapes '<'.
std::string page_data(const ExperimentData& data) {
  const ModelInfo* model = find_model(data.model);
  std::string json = "{\"method\":" + json_text(data.method) + ",\"model\":" + json_text(data.model) +
                     ",\n\"sample\":" + sample_json(data, model) + ",\n\"outputs\":" + outputs_json(data) +
                     ",\n\"sensitivity\":" + sensitivity_json(data, model);
  if (data.calibration) json += ",\n\"calibration\":" + calibration_json(*data.calibration, model);
  return json + "}";
}

std::string page_of(const ExperimentData& data) {
  const std::string title = page_title(data);
  std::ostringstream html;
  // The order of the last parts matters: inline scripts run as the browser reaches them, so the
  // charts element, the data and uPlot must stand before page_js. The assets go in unescaped, so
  // no style or script may contain its own closing tag, nor the licence the end of a comment.
  html << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
       << "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
       << "<title>" << html_text(title) << "</title>\n"
       << "<style>\n" << assets::uPlot_min_css << "\n</style>\n<style>\n" << assets::page_css << "\n</style>\n</head>\n"
       << "<body data-charts-drawn=\"0\" data-page-errors=\"0\">\n"
       << "<header><h1>" << html_text(title) << "</h1><p>Started " << html_text(data.meta.count("started") ? data.meta.at("started") : "?")
       << (data.meta.count("ended") ? ", ended " + html_text(data.meta.at("ended")) : std::string()) << ".</p>"
       << "<noscript><p>The charts of this page are drawn by its script: allow scripts to see them.</p></noscript>"
       << "<nav id=\"contents\"></nav></header>\n<main>\n"
       << provenance_html(data) << runs_html(data.tally) << "<div id=\"charts\"></div>\n</main>\n"
       << "<footer>Made by <code>tarvo report</code>. Charts drawn with uPlot (MIT licence, below).</footer>\n"
       << "<script type=\"application/json\" id=\"report-data\">" << page_data(data) << "</script>\n"
       << "<script>\n/*\n" << assets::LICENSE << "*/\n" << assets::uPlot_iife_min_js << "\n</script>\n"
       << "<script>\n" << assets::page_js << "\n</script>\n</body>\n</html>\n";
  return html.str();
}

// Only the choice of outputs is passed on; the other limits keep their defaults. Errors from
// reading the experiment go through to the caller.
std::string report_page(const std::string& dir, const PageOptions& options) {
  ReadLimits limits;
  limits.outputs = options.outputs;
  return page_of(read_experiment(dir, limits));
}

}  // namespace tarvo::app::report
