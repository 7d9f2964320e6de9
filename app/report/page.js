// Draws the charts of a tarvo report from the data the page carries
// (the element #report-data), with uPlot. When every chart has drawn, the
// body says so: data-charts-drawn holds the count and data-charts-expected
// the number made; any error of the page is counted in data-page-errors and
// its text kept in #page-errors; data-draw-ms is how long the charts took.
(function () {
  "use strict";
  var body = document.body;
  var errors = [];
  function record(text) {
    errors.push(String(text));
    body.setAttribute("data-page-errors", String(errors.length));
    var list = document.getElementById("page-errors");
    if (!list) {
      list = document.createElement("pre");
      list.id = "page-errors";
      body.appendChild(list);
    }
    list.textContent = errors.join("\n");
  }
  window.addEventListener("error", function (event) { record(event.message + " (" + event.filename + ":" + event.lineno + ")"); });
  var consoleError = console.error;
  console.error = function () {
    record(Array.prototype.join.call(arguments, " "));
    consoleError.apply(console, arguments);
  };

  var data = JSON.parse(document.getElementById("report-data").textContent);
  var charts = document.getElementById("charts");
  var contents = document.getElementById("contents");
  var made = 0, drawn = 0;
  var palette = ["#0072b2", "#e69f00", "#009e73", "#cc79a7", "#56b4e9", "#d55e00", "#f0e442", "#000000",
                 "#8c564b", "#7f7f7f", "#17becf", "#bcbd22"];
  var width = 560, height = 300;

  function element(tag, className, text) {
    var node = document.createElement(tag);
    if (className) node.className = className;
    if (text !== undefined) node.textContent = text;
    return node;
  }

  function section(id, title) {
    var node = element("section");
    node.id = id;
    node.appendChild(element("h2", "", title));
    charts.appendChild(node);
    var link = element("a", "", title);
    link.href = "#" + id;
    contents.appendChild(link);
    return node;
  }

  function group(parent, title, note) {
    var node = element("div", "group");
    node.appendChild(element("h3", "", title));
    if (note) node.appendChild(element("p", "note", note));
    var grid = element("div", "grid");
    node.appendChild(grid);
    parent.appendChild(node);
    return grid;
  }

  // Series of points {x: [], y: []} on one ascending x, null where a series has no point.
  function aligned(list) {
    var xs = [];
    list.forEach(function (s) { s.x.forEach(function (x, i) { if (x !== null && s.y[i] !== null) xs.push(x); }); });
    xs.sort(function (a, b) { return a - b; });
    var unique = xs.filter(function (x, i) { return i === 0 || x !== xs[i - 1]; });
    var at = new Map();
    unique.forEach(function (x, i) { at.set(x, i); });
    var result = [unique];
    list.forEach(function (s) {
      var ys = new Array(unique.length).fill(null);
      s.x.forEach(function (x, i) { if (x !== null && s.y[i] !== null) ys[at.get(x)] = s.y[i]; });
      result.push(ys);
    });
    return result;
  }

  // Several points at one x (runs of one generation): each its own x, a hair apart.
  function spread(xs) {
    var seen = new Map();
    return xs.map(function (x) {
      var n = seen.get(x) || 0;
      seen.set(x, n + 1);
      return x === null ? null : x + n * 1e-9 * (Math.abs(x) + 1);
    });
  }

  function chart(grid, title, options, plotData) {
    var box = element("figure", "chart");
    grid.appendChild(box);
    made += 1;
    body.setAttribute("data-charts-expected", String(made));
    var first = true;
    options.title = title;
    options.width = width;
    options.height = height;
    options.hooks = options.hooks || {};
    options.hooks.draw = (options.hooks.draw || []).concat([function () {
      if (!first) return;
      first = false;
      drawn += 1;
      body.setAttribute("data-charts-drawn", String(drawn));
    }]);
    options.legend = options.legend || { live: false };
    try {
      new uPlot(options, plotData, box);
    } catch (error) {
      record("chart \"" + title + "\": " + error);
    }
  }

  // Whole-number ticks, for counts (generations, runs).
  var whole = [1, 2, 5, 10, 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000, 50000, 100000];

  function axes(xTitle, yTitle, xValues) {
    var x = { label: xTitle };
    if (xValues === whole) x.incrs = whole;
    else if (xValues) { x.values = xValues.values; x.splits = xValues.splits; }
    // A title too long for the axis keeps its unit; the chart's title says the rest.
    var y = yTitle;
    if (y.length > 40) {
      var unit = /\(([^()]*)\)$/.exec(y);
      y = unit ? unit[1] : y.slice(0, 38) + "…";
    }
    return [x, { label: y, size: 70 }];
  }

  function points(colour, size) {
    return { stroke: colour, fill: colour, paths: function () { return null; }, points: { show: true, size: size || 5, stroke: colour, fill: colour } };
  }

  function line(label, colour, widthPx, dash) {
    var s = { label: label, stroke: colour, width: widthPx || 2, spanGaps: true, points: { show: false } };
    if (dash) s.dash = dash;
    return s;
  }

  // Room beside the smallest and largest x, so that points at the ends stay whole.
  function padded(u, low, high) {
    var room = (high - low) * 0.04 || Math.abs(low) * 0.1 || 1;
    return [low - room, high + room];
  }

  function scatter(grid, title, xTitle, yTitle, xs, ys, label) {
    var plotData = aligned([{ x: xs, y: ys }]);
    var s = points(palette[0], 7);
    s.label = label;
    chart(grid, title, { scales: { x: { time: false, range: padded } }, axes: axes(xTitle, yTitle),
          legend: { show: false }, series: [{ label: xTitle }, s] }, plotData);
  }

  // ---- the ensemble of every output ----
  function ensemble(output, grid) {
    var list = [
      { x: output.time, y: output.q95 }, { x: output.time, y: output.q05 },
      { x: output.time, y: output.q75 }, { x: output.time, y: output.q25 },
      { x: output.time, y: output.q50 }];
    if (output.observed) list.push({ x: output.observed.time, y: output.observed.value });
    var series = [{ label: output.time_title },
      line("95 %", "rgba(0,114,178,0.35)", 1), line("5 %", "rgba(0,114,178,0.35)", 1),
      line("75 %", "rgba(0,114,178,0.6)", 1), line("25 %", "rgba(0,114,178,0.6)", 1),
      line("median", "#0b3d66", 2.5)];
    if (output.observed) { var o = points("#d55e00", 7); o.label = "observed"; series.push(o); }
    chart(grid, output.heading + ": median, 25–75 % and 5–95 % of " + output.runs + " runs", {
      scales: { x: { time: false } },
      axes: axes(output.time_title, output.title),
      series: series,
      bands: [{ series: [1, 2], fill: "rgba(0,114,178,0.12)" }, { series: [3, 4], fill: "rgba(0,114,178,0.25)" }]
    }, aligned(list));
  }

  function outputs() {
    if (!data.outputs.length) return;
    var node = section("outputs", "Outputs");
    var parameters = data.sample.parameters;
    var sampled = data.sample.runs.length < data.sample.total;
    data.outputs.forEach(function (output) {
      var note = "";
      if (output.every > 1) note = "The band shows every " + output.every + "th printed row. ";
      if (sampled) note += "The scatter shows " + data.sample.runs.length + " of the " + data.sample.total + " ok runs, evenly spread.";
      var grid = group(node, output.heading, note);
      if (output.time) ensemble(output, grid);
      parameters.forEach(function (parameter) {
        scatter(grid, output.heading + ", " + output.statistic + " of each run, against " + parameter.title,
                parameter.title, output.title, parameter.values, output.per_run, "run");
      });
    });
  }

  // ---- sensitivity ----
  function whiskers(groupData, indices, offsets) {
    return function (u) {
      var ctx = u.ctx;
      ctx.save();
      ctx.lineWidth = 1.5 * devicePixelRatio;
      ctx.strokeStyle = "#222";
      var step = u.valToPos(1, "x", true) - u.valToPos(0, "x", true);
      indices.forEach(function (index, k) {
        var d = groupData.indices[index];
        d.value.forEach(function (v, p) {
          if (d.low[p] === null || d.high[p] === null) return;
          var x = u.valToPos(p, "x", true) + offsets[k] * step;
          var y0 = u.valToPos(d.low[p], "y", true), y1 = u.valToPos(d.high[p], "y", true);
          ctx.beginPath();
          ctx.moveTo(x, y0); ctx.lineTo(x, y1);
          ctx.moveTo(x - 4, y0); ctx.lineTo(x + 4, y0);
          ctx.moveTo(x - 4, y1); ctx.lineTo(x + 4, y1);
          ctx.stroke();
        });
      });
      ctx.restore();
    };
  }

  function indexBars(g, grid) {
    var pairs = [["S1", "ST"], ["mu_star", "sigma"]];
    var shown = pairs.map(function (pair) { return pair.filter(function (i) { return g.indices[i]; }); })
                     .filter(function (pair) { return pair.length; });
    var names = { S1: "first-order index S1", ST: "total index ST", mu_star: "μ* (mean absolute elementary effect)",
                  sigma: "σ of the elementary effects", mu: "μ (mean elementary effect)" };
    shown.forEach(function (indices) {
      var xs = g.parameters.map(function (_, i) { return i; });
      var plotData = [xs];
      var low = 0, high = 0;
      var series = [{ label: "parameter" }];
      var offsets = indices.length === 1 ? [0] : [-0.18, 0.18];
      indices.forEach(function (index, k) {
        var d = g.indices[index];
        plotData.push(d.value);
        d.value.concat(d.low, d.high).forEach(function (v) { if (v !== null) { low = Math.min(low, v); high = Math.max(high, v); } });
        series.push({ label: names[index] || index, fill: palette[k], stroke: palette[k],
                      paths: uPlot.paths.bars({ size: [0.34, 80], align: indices.length === 1 ? 0 : (k === 0 ? -1 : 1) }),
                      points: { show: false } });
      });
      var flagged = [];
      g.parameters.forEach(function (p, i) {
        indices.forEach(function (index) { var f = g.indices[index].flag[i]; if (f) flagged.push(p + ": " + f); });
      });
      var last = g.runs[g.runs.length - 1];
      chart(grid, indices.map(function (i) { return names[i] || i; }).join(" and ") + " after " + last + " runs" +
            (flagged.length ? " (" + flagged.join("; ") + ")" : ""), {
        scales: { x: { time: false, range: [-0.6, xs.length - 0.4] }, y: { range: [Math.min(0, low * 1.1), high * 1.1 || 1] } },
        axes: axes("parameter", "index", {
          splits: function () { return xs; },
          values: function (u, splits) { return splits.map(function (s) { return g.parameters[s] || ""; }); } }),
        series: series,
        hooks: { draw: [whiskers(g, indices, offsets)] }
      }, plotData);
    });
  }

  function convergence(g, grid) {
    Object.keys(g.indices).forEach(function (index) {
      var d = g.indices[index];
      var series = [{ label: "runs" }];
      var plotData = [g.runs];
      var bands = [];
      // Each parameter's index as a line, its interval a band of the same colour.
      g.parameters.forEach(function (p, i) {
        var colour = palette[i % palette.length];
        var s = line(p, colour, 2);
        s.points = { show: true, size: 6 };
        series.push(s);
        plotData.push(d.over_rounds[i].value);
        var high = line(p + " high", colour, 0.5), low = line(p + " low", colour, 0.5);
        high.show = low.show = true;
        series.push(high, low);
        plotData.push(d.over_rounds[i].high, d.over_rounds[i].low);
        bands.push({ series: [series.length - 2, series.length - 1], fill: colour + "26" });
      });
      chart(grid, index + " over the rounds, with the intervals", {
        scales: { x: { time: false, range: padded } }, axes: axes("runs", index, whole), series: series, bands: bands,
        legend: { live: false, show: true }
      }, plotData);
    });
  }

  function sensitivity() {
    if (!data.sensitivity.length) return;
    var node = section("sensitivity", "Sensitivity");
    data.sensitivity.forEach(function (g) {
      var grid = group(node, g.heading + (g.statistic ? " (" + g.statistic + ")" : ""),
                       "Bars: the last round's indices with their intervals; lines: each index as the rounds added runs.");
      indexBars(g, grid);
      convergence(g, grid);
    });
  }

  // ---- calibration ----
  function leastPerGeneration(c, values) {
    var least = new Map();
    c.generation.forEach(function (g, i) {
      var v = values[i];
      if (v === null) return;
      if (!least.has(g) || v < least.get(g)) least.set(g, v);
    });
    return c.generations.map(function (g) { return least.has(g) ? least.get(g) : null; });
  }

  function calibration() {
    var c = data.calibration;
    if (!c) return;
    var node = section("calibration", "Calibration");
    var grid = group(node, "Search", "Best run: " + c.best_run + ".");
    var series = [{ label: "generation" }];
    var plotData = [c.generations];
    c.objectives.forEach(function (o, i) {
      series.push(line("least " + o.name, palette[i % palette.length], 2.5));
      plotData.push(leastPerGeneration(c, o.all));
    });
    if (c.objectives.length)
      chart(grid, "The least objective of each generation", { scales: { x: { time: false } }, axes: axes("generation", "objective", whole), series: series }, plotData);
    c.metrics.forEach(function (m, i) {
      chart(grid, m.name + " of each generation's best run", { scales: { x: { time: false } }, axes: axes("generation", m.name, whole),
            series: [{ label: "generation" }, line(m.name, palette[(i + 2) % palette.length], 2.5)] }, [c.generations, m.best]);
    });
    if (c.pareto) {
      var p = c.pareto;
      var all = points("rgba(0,114,178,0.6)", 7); all.label = "every run";
      var front = line("Pareto front", "#d55e00", 2); front.points = { show: true, size: 7, stroke: "#d55e00", fill: "#d55e00" };
      chart(grid, "Pareto front of " + p.x_title + " and " + p.y_title, { scales: { x: { time: false, range: padded } }, axes: axes(p.x_title, p.y_title),
            series: [{ label: p.x_title }, all, front] }, aligned([{ x: p.x, y: p.y }, { x: p.front_x, y: p.front_y }]));
    }
    var params = group(node, "Parameters over the generations", "Points: every run; line: each generation's best run.");
    var xs = spread(c.generation);
    c.parameters.forEach(function (parameter, i) {
      var best = c.generations.map(function (g) { return g; });
      var everyRun = points("rgba(0,0,0,0.45)", 7); everyRun.label = "runs";
      chart(params, parameter.title, { scales: { x: { time: false, range: padded } }, axes: axes("generation", parameter.title, whole),
            series: [{ label: "generation" }, everyRun, line("best", palette[i % palette.length], 2.5)] },
            aligned([{ x: xs, y: parameter.all }, { x: best, y: parameter.best }]));
    });
    if (c.observed.length) {
      var fit = group(node, "Best run against the observations", "Line: the best run (" + c.best_run + "); points: the observations.");
      c.observed.forEach(function (o) {
        var obs = points("#d55e00", 7); obs.label = "observed";
        chart(fit, o.heading, { scales: { x: { time: false } }, axes: axes(o.time_title, o.title),
              series: [{ label: o.time_title }, line("simulated", "#0b3d66", 2.5), obs] },
              aligned([{ x: o.time, y: o.value }, { x: o.observed.time, y: o.observed.value }]));
      });
    }
  }

  var started = performance.now();
  try {
    outputs();
    sensitivity();
    calibration();
  } catch (error) {
    record(error && error.stack ? error.stack : String(error));
  }
  if (made === 0) body.setAttribute("data-charts-expected", "0");
  // How long the charts took to make and draw, for the benchmark.
  body.setAttribute("data-draw-ms", String(Math.round(performance.now() - started)));
})();
