// The page of kelvor serve: sets and flavours chosen here are drawn from the
// server's /api/curve answers (the library's numbers and the bands of
// kelvor.band), with uPlot. The state lives in the URL, so a plot can be
// shared; window.kelvorPage exposes the page's objects to scripts and tests.
"use strict";

(function () {
  const LABELS = {
    tbar: "t\u0304", bbar: "b\u0304", cbar: "c\u0304", sbar: "s\u0304", ubar: "u\u0304",
    dbar: "d\u0304", g: "g", d: "d", u: "u", s: "s", c: "c", b: "b", t: "t", photon: "\u03b3",
  };
  const PRESETS = ["u-ubar", "d-dbar", "d/u", "dbar/ubar", "s+sbar", "(s+sbar)/(ubar+dbar)"];
  const COLOURS = ["#1f77b4", "#d62728", "#2ca02c", "#ff7f0e", "#9467bd", "#8c564b",
                   "#e377c2", "#17becf", "#7f7f7f", "#bcbd22"];
  const DEFAULTS = {
    sets: [], flavours: [], against: "x", Q: 100, x: 0.1, min: null, max: null, points: 200,
    logH: true, logV: false, band: true, cl: null, symmetric: false,
  };
  const DRAW_DELAY = 150; // ms after the last slider move

  const $ = (id) => document.getElementById(id);
  const page = {
    state: null, listing: null, curves: [], table: null, plots: { main: null, ratio: null },
    drawn: 0, busy: true, error: null, ready: null,
  };
  window.kelvorPage = page;

  // ---- state and URL -------------------------------------------------------

  function positive(text) {
    if (text === null || text.trim() === "") return null;
    const v = Number(text);
    return Number.isFinite(v) && v > 0 ? v : null;
  }

  function readURL() {
    const p = new URLSearchParams(location.search);
    const s = structuredClone(DEFAULTS);
    s.sets = [...new Set(p.getAll("set"))];
    s.flavours = [...new Set(p.getAll("fl"))];
    if (p.get("against") === "Q") s.against = "Q";
    for (const key of ["Q", "x", "min", "max", "cl"]) {
      const v = positive(p.get(key));
      if (v !== null) s[key] = v;
    }
    const points = parseInt(p.get("points"), 10);
    if (points >= 2 && points <= 1000) s.points = points;
    if (p.has("logh")) s.logH = p.get("logh") === "1";
    if (p.has("logv")) s.logV = p.get("logv") === "1";
    if (p.has("band")) s.band = p.get("band") === "1";
    if (p.has("sym")) s.symmetric = p.get("sym") === "1";
    return s;
  }

  function writeURL() {
    const s = page.state;
    const p = new URLSearchParams();
    s.sets.forEach((v) => p.append("set", v));
    s.flavours.forEach((v) => p.append("fl", v));
    p.set("against", s.against);
    p.set(s.against === "x" ? "Q" : "x", String(s.against === "x" ? s.Q : s.x));
    if (s.min !== null) p.set("min", String(s.min));
    if (s.max !== null) p.set("max", String(s.max));
    p.set("points", String(s.points));
    p.set("logh", s.logH ? "1" : "0");
    p.set("logv", s.logV ? "1" : "0");
    p.set("band", s.band ? "1" : "0");
    if (s.cl !== null) p.set("cl", String(s.cl));
    if (s.symmetric) p.set("sym", "1");
    history.replaceState(null, "", "?" + p.toString());
  }

  // ---- the sets' ranges ----------------------------------------------------

  function chosenSets() {
    return page.state.sets.map((id) => page.listing.sets.find((e) => e.set === id))
      .filter((e) => e && !e.error);
  }

  // [lo, hi] of x or Q that all chosen sets cover (as kelvor plot takes it).
  function commonRange(variable) {
    const sets = chosenSets();
    const limits = page.listing.limits[variable];
    if (!sets.length) return variable === "x" ? [1e-5, 0.9] : [1, 1e4];
    if (variable === "x") {
      return [Math.max(limits[0], ...sets.map((e) => e.x_range[0])),
              Math.min(0.9, ...sets.map((e) => e.x_range[1]))];
    }
    return [Math.max(limits[0], ...sets.map((e) => Math.sqrt(e.q2_range[0]))),
            Math.min(limits[1], ...sets.map((e) => Math.sqrt(e.q2_range[1])))];
  }

  function range() {
    const s = page.state;
    const [lo, hi] = commonRange(s.against);
    return [s.min !== null ? s.min : lo, s.max !== null ? s.max : hi];
  }

  // ---- controls ------------------------------------------------------------

  // A number in at most six digits, as 1e-5, 0.01, 250, 1e5.
  function shortText(v) {
    return v !== 0 && (Math.abs(v) < 1e-3 || Math.abs(v) >= 1e5)
      ? Number(v.toPrecision(6)).toExponential().replace(/\.?0*e\+?/, "e")
      : String(Number(v.toPrecision(6)));
  }

  function el(tag, attributes, ...children) {
    const e = document.createElement(tag);
    for (const [k, v] of Object.entries(attributes || {})) {
      if (k === "class") e.className = v;
      else if (k.startsWith("on")) e.addEventListener(k.slice(2), v);
      else e.setAttribute(k, v);
    }
    for (const c of children) e.append(c);
    return e;
  }

  function renderSets() {
    const list = $("set-list");
    list.textContent = "";
    if (!page.listing.sets.length) {
      list.textContent = "no set files in " + page.listing.directories.join(", ");
      return;
    }
    const table = el("table", { class: "sets" });
    table.append(el("tr", {}, el("th", { class: "box" }), el("th", { class: "order" }, "#"),
                    el("th", {}, "file"), el("th", { class: "family" }, "family"),
                    el("th", { class: "members" }, "members"),
                    el("th", { class: "errors" }, "errors")));
    for (const entry of page.listing.sets) {
      const order = page.state.sets.indexOf(entry.set);
      const box = el("input", { type: "checkbox", "data-set": entry.set,
                                "aria-label": "plot " + entry.set });
      box.checked = order >= 0;
      box.addEventListener("change", () => {
        const s = page.state;
        s.sets = s.sets.filter((v) => v !== entry.set);
        if (box.checked) s.sets.push(entry.set);
        renderSets();
        changed();
      });
      const row = el("tr", { title: entry.error || entry.description || "" }, el("td", {}, box),
                     el("td", { class: "order" }, order >= 0 ? String(order + 1) : ""),
                     el("td", { class: "file" }, entry.set));
      if (entry.error) {
        box.disabled = true;
        row.className = "broken";
        row.append(el("td", { colspan: "3" }, "cannot be loaded: " + entry.error.split("\n")[0]));
      } else {
        row.append(el("td", {}, entry.family), el("td", { class: "number" }, String(entry.members)),
                   el("td", {}, entry.errors === "none" ? "none"
                                : `${entry.errors} ${entry.errors_cl}%`));
      }
      table.append(row);
    }
    list.append(table);
  }

  function toggleFlavour(name, on) {
    const s = page.state;
    s.flavours = s.flavours.filter((v) => v !== name);
    if (on) s.flavours.push(name);
    renderFlavours();
    changed();
  }

  function renderFlavours() {
    const list = $("flavour-list");
    list.textContent = "";
    for (const name of page.listing.flavours) {
      const box = el("input", { type: "checkbox", "data-flavour": name });
      box.checked = page.state.flavours.includes(name);
      box.addEventListener("change", () => toggleFlavour(name, box.checked));
      list.append(el("label", { title: name }, box, " " + LABELS[name]));
    }
    const combos = $("combinations");
    combos.textContent = "";
    for (const name of page.state.flavours.filter((f) => !(f in LABELS))) {
      combos.append(el("span", { class: "chip" }, name,
                       el("button", { type: "button", "aria-label": "remove " + name,
                                      onclick: () => toggleFlavour(name, false) }, "\u00d7")));
    }
  }

  function addCombination(text) {
    const name = text.replace(/\s+/g, "");
    if (name && !page.state.flavours.includes(name)) toggleFlavour(name, true);
  }

  function fixedVariable() {
    return page.state.against === "x" ? "Q" : "x";
  }

  function renderAxisControls() {
    const s = page.state;
    const fixed = fixedVariable();
    document.querySelector(`input[name=against][value=${s.against}]`).checked = true;
    $("fixed-label").textContent = fixed === "Q" ? "Q [GeV]" : "x";
    $("range-label").textContent = s.against === "x" ? "x from" : "Q [GeV] from";
    const [lo, hi] = commonRange(fixed);
    const slider = $("fixed-slider");
    slider.min = String(Math.log10(lo));
    slider.max = String(Math.log10(fixed === "x" ? 1 : hi));
    slider.value = String(Math.log10(s[fixed]));
    $("fixed-value").value = String(s[fixed]);
    const [rlo, rhi] = commonRange(s.against);
    $("range-min").value = s.min !== null ? String(s.min) : "";
    $("range-max").value = s.max !== null ? String(s.max) : "";
    $("range-min").placeholder = shortText(rlo);
    $("range-max").placeholder = shortText(rhi);
    $("points").value = String(s.points);
    $("log-h").checked = s.logH;
    $("log-v").checked = s.logV;
    $("show-band").checked = s.band;
    $("cl").value = s.cl !== null ? String(s.cl) : "";
    $("symmetric").checked = s.symmetric;
  }

  function bindControls() {
    const s = () => page.state;
    for (const radio of document.querySelectorAll("input[name=against]")) {
      radio.addEventListener("change", () => {
        s().against = radio.value;
        s().min = s().max = null;
        changed();
      });
    }
    $("fixed-slider").addEventListener("input", (event) => {
      const v = Number(Math.pow(10, Number(event.target.value)).toPrecision(4));
      s()[fixedVariable()] = v;
      $("fixed-value").value = String(v);
      changed(DRAW_DELAY);
    });
    $("fixed-value").addEventListener("change", (event) => {
      const v = positive(event.target.value);
      const ok = v !== null && (fixedVariable() === "Q" || v <= 1);
      event.target.classList.toggle("invalid", !ok);
      if (!ok) return;
      s()[fixedVariable()] = v;
      $("fixed-slider").value = String(Math.log10(v));
      changed();
    });
    for (const [id, key] of [["range-min", "min"], ["range-max", "max"]]) {
      $(id).addEventListener("change", (event) => {
        const text = event.target.value.trim();
        const v = positive(text);
        event.target.classList.toggle("invalid", text !== "" && v === null);
        if (text !== "" && v === null) return;
        s()[key] = v;
        changed();
      });
    }
    $("points").addEventListener("change", (event) => {
      const v = parseInt(event.target.value, 10);
      if (!(v >= 2 && v <= page.listing.limits.points)) return;
      s().points = v;
      changed();
    });
    for (const [id, key] of [["log-h", "logH"], ["log-v", "logV"], ["show-band", "band"],
                             ["symmetric", "symmetric"]]) {
      $(id).addEventListener("change", (event) => {
        s()[key] = event.target.checked;
        changed();
      });
    }
    $("cl").addEventListener("change", (event) => {
      const v = positive(event.target.value);
      event.target.classList.toggle("invalid", event.target.value.trim() !== "" &&
                                    !(v !== null && v < 100));
      s().cl = v !== null && v < 100 ? v : null;
      changed();
    });
    $("add-combination").addEventListener("click", () => addCombination($("combination").value));
    $("combination").addEventListener("keydown", (event) => {
      if (event.key === "Enter") {
        event.preventDefault();
        addCombination(event.target.value);
      }
    });
    for (const name of PRESETS) {
      $("presets").append(el("button", { type: "button", class: "preset",
                                         onclick: () => addCombination(name) }, name));
    }
    $("controls").addEventListener("submit", (event) => event.preventDefault());
    $("copy-table").addEventListener("click", copyTable);
    $("download-csv").addEventListener("click", downloadCSV);
    window.addEventListener("resize", () => {
      for (const plot of Object.values(page.plots)) {
        if (plot) plot.setSize({ width: plotWidth(), height: plot.height });
      }
    });
  }

  // ---- drawing -------------------------------------------------------------

  let timer = null;
  let generation = 0;

  // After a change: the URL, the axis controls, then a draw (`delay` ms later).
  function changed(delay) {
    writeURL();
    renderAxisControls();
    page.busy = true;
    clearTimeout(timer);
    timer = setTimeout(draw, delay || 0);
  }

  function curveURL(set, flavour) {
    const s = page.state;
    const [lo, hi] = range();
    const p = new URLSearchParams({ set, flavour, against: s.against, min: String(lo),
                                    max: String(hi), points: String(s.points),
                                    spacing: s.logH ? "log" : "linear", band: s.band ? "1" : "0",
                                    symmetric: s.symmetric ? "1" : "0" });
    p.set(fixedVariable(), String(s[fixedVariable()]));
    if (s.cl !== null) p.set("cl", String(s.cl));
    return "/api/curve?" + p.toString();
  }

  async function fetchJSON(url) {
    const response = await fetch(url);
    const body = await response.json();
    if (!response.ok) throw new Error(body.error || response.statusText);
    return body;
  }

  function setStatus(text, isError) {
    $("status").textContent = text;
    $("status").classList.toggle("error", Boolean(isError));
  }

  function clearPlots() {
    for (const key of Object.keys(page.plots)) {
      if (page.plots[key]) page.plots[key].destroy();
      page.plots[key] = null;
    }
    $("ratio-plot").hidden = true;
    $("numbers").hidden = true;
    $("readout").textContent = "";
    page.curves = [];
    page.table = null;
  }

  async function draw() {
    const mine = ++generation;
    const s = page.state;
    page.error = null;
    if (!s.sets.length || !s.flavours.length) {
      clearPlots();
      setStatus(!s.sets.length ? "Choose a set and a flavour." : "Choose a flavour.");
      finish(mine);
      return;
    }
    const [lo, hi] = range();
    if (!(lo < hi)) {
      clearPlots();
      setStatus(`The range ${lo} .. ${hi} is empty: the chosen sets share no range, ` +
                "or min is not below max.", true);
      finish(mine);
      return;
    }
    const jobs = [];
    for (const flavour of s.flavours) {
      for (const set of s.sets) jobs.push({ set, flavour, url: curveURL(set, flavour) });
    }
    setStatus("evaluating ...");
    let answers;
    try {
      answers = await Promise.all(jobs.map((j) => fetchJSON(j.url)));
    } catch (e) {
      if (mine !== generation) return;
      clearPlots();
      page.error = e.message;
      setStatus(e.message, true);
      finish(mine);
      return;
    }
    if (mine !== generation) return; // a newer draw has started
    page.curves = jobs.map((j, k) => ({ ...j, answer: answers[k], colour: COLOURS[k % COLOURS.length] }));
    render();
    const fixed = fixedVariable();
    setStatus(`${fixed} = ${s[fixed]}${fixed === "Q" ? " GeV" : ""}; ` +
              `${s.against} from ${shortText(lo)} to ${shortText(hi)}, ${s.points} points`);
    finish(mine);
  }

  function finish(mine) {
    if (mine !== generation) return;
    page.drawn += 1;
    page.busy = false;
  }

  function plotWidth() {
    return Math.max(320, $("output").clientWidth - 8);
  }

  function shown(values, log) {
    // a log axis leaves out what it cannot show
    return values.map((v) => (v === null || (log && !(v > 0)) ? null : v));
  }

  function divided(values, by) {
    if (values === null) return null;
    return values.map((v, i) => (v === null || by[i] === null || by[i] === 0 ? null : v / by[i]));
  }

  function label(curve) {
    const flavour = LABELS[curve.flavour] || curve.flavour;
    return `${curve.answer.name} ${flavour}`;
  }

  function translucent(colour) {
    return colour + "40";
  }

  // The uPlot options and data of lines with bands: lines[k] = {label,
  // colour, line, lower, upper}.
  function plotOf(element, grid, lines, yLabel, logV, height) {
    const s = page.state;
    const data = [grid];
    const series = [{ label: s.against }];
    const bands = [];
    for (const line of lines) {
      data.push(shown(line.line, logV));
      series.push({ label: line.label, stroke: line.colour, width: 1.5, points: { show: false } });
      const index = data.length - 1;
      if (line.lower && line.upper) {
        data.push(shown(line.upper, logV), shown(line.lower, logV));
        series.push({ label: line.label + " upper", stroke: translucent(line.colour), width: 0,
                      points: { show: false } },
                    { label: line.label + " lower", stroke: translucent(line.colour), width: 0,
                      points: { show: false } });
        bands.push({ series: [index + 1, index + 2], fill: translucent(line.colour) });
      }
      line.index = index;
    }
    const options = {
      width: plotWidth(), height,
      legend: { show: false },
      cursor: { sync: { key: "kelvor" }, drag: { x: true, y: false } },
      scales: { x: { time: false, distr: s.logH ? 3 : 1 }, y: { distr: logV ? 3 : 1 } },
      axes: [{ label: s.against === "x" ? "x" : "Q [GeV]", values: tickLabels(s.logH) },
             { label: yLabel, size: 80, values: tickLabels(logV) }],
      series, bands,
      hooks: { setCursor: [(u) => readout(u.cursor.idx)] },
    };
    return new uPlot(options, data, element);
  }

  // Tick labels: on a log axis the powers of ten alone, as 1e-4 .. 1e4.
  function tickLabels(log) {
    return (u, splits) => splits.map((v) => {
      if (!log) return shortText(v);
      const decade = Math.log10(v);
      return Math.abs(decade - Math.round(decade)) < 1e-9
        ? shortText(Math.pow(10, Math.round(decade))) : null;
    });
  }

  function render() {
    const s = page.state;
    for (const key of Object.keys(page.plots)) {
      if (page.plots[key]) page.plots[key].destroy();
      page.plots[key] = null;
    }
    const grid = page.curves[0].answer[s.against];
    const fixed = fixedVariable();
    const at = `${fixed} = ${s[fixed]}${fixed === "Q" ? " GeV" : ""}`;
    const lines = page.curves.map((c) => ({
      label: label(c), colour: c.colour, line: c.answer.member0,
      lower: c.answer.lower, upper: c.answer.upper,
    }));
    page.plots.main = plotOf($("main-plot"), grid, lines, `x\u00b7f (${at})`, s.logV, 380);

    // The ratio to the first set: every set's curves divided by the first
    // set's member 0 of the same flavour.
    const reference = chosenSets()[0];
    page.ratios = [];
    if (s.sets.length >= 2) {
      const ratios = page.curves.map((c) => {
        const ref = page.curves.find((r) => r.flavour === c.flavour && r.set === s.sets[0]);
        const by = ref.answer.member0;
        return { label: label(c), colour: c.colour, line: divided(c.answer.member0, by),
                 lower: divided(c.answer.lower, by), upper: divided(c.answer.upper, by) };
      });
      page.ratios = ratios;
      $("ratio-plot").hidden = false;
      page.plots.ratio = plotOf($("ratio-plot"), grid, ratios,
                                `ratio to ${reference ? reference.set_name : s.sets[0]}`, false, 240);
    } else {
      $("ratio-plot").hidden = true;
    }
    buildReadout();
    buildTable(grid);
  }

  // ---- hover values ----------------------------------------------------------

  function format(v) {
    return v === null || v === undefined ? "\u2013" : Number(v).toPrecision(6);
  }

  function buildReadout() {
    const box = $("readout");
    box.textContent = "";
    box.append(el("div", { class: "at", id: "readout-at" }, "hover the plot for values"));
    page.curves.forEach((c, k) => {
      box.append(el("div", { class: "entry" },
                    el("span", { class: "swatch" }), " " + label(c) + ": ",
                    el("span", { id: `readout-${k}` }, "")));
      box.lastChild.firstChild.style.background = c.colour;
    });
  }

  function readout(idx) {
    if (idx === null || idx === undefined || !page.curves.length) return;
    const s = page.state;
    const grid = page.curves[0].answer[s.against];
    $("readout-at").textContent = `${s.against} = ${format(grid[idx])}`;
    page.curves.forEach((c, k) => {
      const a = c.answer;
      let text = format(a.member0[idx]);
      if (a.lower) text += ` [${format(a.lower[idx])}, ${format(a.upper[idx])}]`;
      if (page.ratios.length) text += `; ratio ${format(page.ratios[k].line[idx])}`;
      $(`readout-${k}`).textContent = text;
    });
  }

  // ---- the table -------------------------------------------------------------

  function buildTable(grid) {
    const s = page.state;
    const fixed = fixedVariable();
    const header = [s.against === "x" ? "x" : "Q/GeV"];
    const columns = [];
    page.curves.forEach((c, k) => {
      const name = `${c.answer.name} ${c.flavour} ${fixed}=${s[fixed]}`;
      header.push(name);
      columns.push(c.answer.member0);
      if (c.answer.lower) {
        header.push(`${name} lower`, `${name} upper`);
        columns.push(c.answer.lower, c.answer.upper);
      }
      if (page.ratios.length) {
        header.push(`${name} ratio`);
        columns.push(page.ratios[k].line);
      }
    });
    const rows = grid.map((g, i) => [g, ...columns.map((col) => col[i])]);
    page.table = { header, rows };
    const table = $("table");
    table.textContent = "";
    table.append(el("tr", {}, ...header.map((h) => el("th", {}, h))));
    for (const row of rows) {
      table.append(el("tr", {}, ...row.map((v) => el("td", {}, v === null ? "" : String(v)))));
    }
    $("numbers").hidden = false;
  }

  function csvField(v) {
    if (v === null) return "";
    const text = String(v);
    return /[",\n]/.test(text) ? `"${text.replace(/"/g, '""')}"` : text;
  }

  // Numbers in full: String() of a double reads back as the same double.
  function csv() {
    if (!page.table) return "";
    return [page.table.header, ...page.table.rows].map((r) => r.map(csvField).join(","))
      .join("\n") + "\n";
  }
  page.csv = csv;

  function note(text) {
    $("copy-note").textContent = text;
  }

  function copyTable() {
    const text = csv();
    const fallback = () => {
      const area = el("textarea", {});
      area.value = text;
      document.body.append(area);
      area.select();
      const ok = document.execCommand("copy");
      area.remove();
      note(ok ? "copied" : "copying was refused: use download CSV");
    };
    if (navigator.clipboard && window.isSecureContext) {
      navigator.clipboard.writeText(text).then(() => note("copied"), fallback);
    } else {
      fallback();
    }
  }

  function downloadCSV() {
    const url = URL.createObjectURL(new Blob([csv()], { type: "text/csv" }));
    const a = el("a", { href: url, download: "kelvor.csv" });
    document.body.append(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(url), 1000);
  }

  // ---- start -----------------------------------------------------------------

  async function start() {
    page.state = readURL();
    bindControls();
    try {
      page.listing = await fetchJSON("/api/sets");
    } catch (e) {
      $("set-list").textContent = "";
      setStatus("The set listing failed: " + e.message, true);
      page.error = e.message;
      page.busy = false;
      return;
    }
    $("directories").textContent = page.listing.directories.join("  \u00b7  ");
    const known = new Set(page.listing.sets.map((e) => e.set));
    page.state.sets = page.state.sets.filter((id) => known.has(id));
    writeURL();
    renderSets();
    renderFlavours();
    renderAxisControls();
    await draw();
  }

  page.ready = start();
})();
