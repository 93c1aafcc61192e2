// The page's controls, plots and link, on the lab's library (advect_lab_wasm.js):
// the library on this thread reads and checks what is typed, and the page's
// workers (advect_lab_worker.js) march and analyse, so that the controls
// answer while they work. Every number shown comes from the library; this
// script only arranges it.
"use strict";

(function () {
    const ownExpression = "expression";
    // Work that takes longer than this shows its progress and a Cancel button.
    const progressAfter = 500;
    // A typed value or a link's value longer than this is shortened where a
    // message shows it.
    const longestShown = 80;
    const mostStepsPerFrame = 2147483647;

    const $ = (id) => document.getElementById(id);

    function shellWord(text) {
        return /^[A-Za-z0-9_.,+=:\/-]+$/.test(text) ? text : "'" + text.replace(/'/g, "'\\''") + "'";
    }
    function shortened(text) {
        return text.length <= longestShown ? text : text.slice(0, 60) + "… (" + text.length + " characters)";
    }
    // A message that quotes a long value quotes its start.
    function shortenedIn(message, value) {
        return value.length <= longestShown ? message : message.split(value).join(shortened(value));
    }
    function saveBlob(blob, name) {
        const link = document.createElement("a");
        link.href = URL.createObjectURL(blob);
        link.download = name;
        document.body.append(link);
        link.click();
        link.remove();
        setTimeout(() => URL.revokeObjectURL(link.href), 1000);
    }
    // The smallest number of edits that turn one name into the other.
    function editDistance(a, b) {
        let row = Array.from({ length: b.length + 1 }, (_, j) => j);
        for (let i = 1; i <= a.length; ++i) {
            const next = [i];
            for (let j = 1; j <= b.length; ++j)
                next.push(Math.min(row[j] + 1, next[j - 1] + 1, row[j - 1] + (a[i - 1] === b[j - 1] ? 0 : 1)));
            row = next;
        }
        return row[b.length];
    }

    // The workers, each from one blob of the lab's module and the worker's
    // script.
    let workerUrl = null;
    function makeWorker() {
        if (workerUrl === null) {
            const source = advectLabModule.toString() + "\n" + advectLabWorker.toString()
                + "\nadvectLabWorker(advectLabModule());\n";
            workerUrl = URL.createObjectURL(new Blob([source], { type: "text/javascript" }));
        }
        return new Worker(workerUrl);
    }

    function start(lab) {
        const catalogue = lab.schemeCatalogue();
        const byName = new Map(catalogue.map((scheme) => [scheme.name, scheme]));
        // Each scheme's colour from the library's palette, as in every figure.
        const colourOf = (name) => byName.get(name).colour;
        // Its dash, as lengths in CSS pixels of a line 2 pixels wide (none
        // for a solid line): the lines are told apart by hue, lightness and
        // dash. The exact solution's and the |G| = 1 line's are black.
        const exactLine = { colour: "#000000", dash: [8, 5] };
        const unitLine = { colour: "#000000", dash: [4, 4] };
        const lineOf = (name) => (name === "exact" ? exactLine : { colour: colourOf(name), dash: Array.from(byName.get(name).dash) });
        const deviceDash = (dash) => dash.map((length) => length * devicePixelRatio);
        const titleOf = (name) => byName.get(name).title;
        // The options of a comparison, each by its command line name without
        // the "--", with the library's defaults; the library reads and checks
        // every value, as the command line does.
        const options = lab.optionTable();
        const defaults = Object.fromEntries(options.map((option) => [option.name, option.defaultText]));
        const consoleNumber = lab.consoleNumber;
        const builtInProfiles = lab.profileNames();
        const columns = lab.measureColumns();
        const thetas = Array.from(lab.sampledThetas());
        const allSchemes = catalogue.map((scheme) => scheme.name);
        // What a link holds beyond the options: the page's own settings.
        const pageNames = ["steps-per-frame", "t", "view", "scale", "run"];
        const linkNames = [...options.map((option) => option.name), ...pageNames];

        const runWorker = makeWorker();
        const analysisWorker = makeWorker();
        // Download CSV marches a run of its own in a worker of its own, made
        // at the first Download: a change of the experiment neither drops
        // the file under way nor waits for it.
        let downloadWorker = null;
        function downloader() {
            if (downloadWorker === null) {
                downloadWorker = makeWorker();
                downloadWorker.onmessage = runWorker.onmessage;
            }
            return downloadWorker;
        }
        let nextId = 1;
        function send(worker, message) {
            const id = nextId++;
            worker.postMessage(Object.assign({ id }, message));
            return id;
        }

        // The controls, built from the catalogue and the library's profiles.
        const schemeList = $("scheme-list");
        for (const scheme of catalogue) {
            const label = document.createElement("label");
            const box = document.createElement("input");
            box.type = "checkbox";
            box.id = "scheme-" + scheme.name;
            box.value = scheme.name;
            label.htmlFor = box.id;
            const range = document.createElement("span");
            range.className = "range";
            range.id = "range-" + scheme.name;
            range.textContent = scheme.linear ? "…" : "";
            if (scheme.linear) range.title = "the range of c over which no Fourier mode grows";
            const mark = document.createElement("span");
            mark.className = "warning-mark";
            mark.id = "unstable-" + scheme.name;
            label.append(box, scheme.title, range, mark);
            schemeList.append(label);
        }
        send(analysisWorker, { type: "ranges", names: catalogue.filter((scheme) => scheme.linear).map((s) => s.name) });
        for (const name of lab.boundaryNames()) $("boundary").add(new Option(name, name));
        for (const name of lab.timeIntegratorNames()) $("time-integrator").add(new Option(name, name));
        for (const option of options) {
            const control = $(option.name);
            if (control) control.title = option.help;
            // Left empty, the lab chooses (option.automatic says how).
            if (control && option.takesNumber && option.automatic) control.placeholder = "automatic";
        }
        const profileSelect = $("profile");
        for (const name of builtInProfiles) profileSelect.add(new Option(name, name));
        profileSelect.add(new Option("your own expression in x", ownExpression));

        // The schemes in the order chosen: a link's order, then each one as
        // it is ticked.
        let chosenOrder = [];
        function profileText() {
            return profileSelect.value === ownExpression ? $("expression").value : profileSelect.value;
        }
        function readControls() {
            const settings = {};
            for (const { name } of options)
                settings[name] = name === "schemes" ? chosenOrder.join(",") : name === "profile" ? profileText()
                    : $(name).value;
            return settings;
        }
        function showExperiment(settings) {
            // A scheme named twice keeps its first place, as the command line
            // drops the repeat.
            chosenOrder = settings.schemes === "" ? allSchemes.slice() : [...new Set(settings.schemes.split(","))];
            for (const name of allSchemes) $("scheme-" + name).checked = chosenOrder.includes(name);
            for (const { name } of options)
                if (name !== "schemes" && name !== "profile") $(name).value = settings[name];
            moveSlider(settings.courant);
            if (builtInProfiles.includes(settings.profile)) {
                profileSelect.value = settings.profile;
            } else {
                profileSelect.value = ownExpression;
                $("expression").value = settings.profile;
            }
            $("expression-field").hidden = profileSelect.value !== ownExpression;
        }
        function moveSlider(text) {
            const c = lab.readNumber(String(text));
            const slider = $("courant-slider");
            if (c !== null) slider.value = String(Math.min(Number(slider.max), Math.max(Number(slider.min), c)));
        }

        // The slider's track: an edge mark at each chosen scheme's largest
        // stable c (its stability diagram's, or the range stated for a
        // nonlinear scheme), and a track that reaches past the farthest edge,
        // so that every edge can be crossed by the slider. While the slider is
        // held the track keeps its scale and the slider its place on screen.
        const stableEdges = new Map(); // name -> {courantMax, includesEnd}, once known
        const shortestTrack = 2;
        let sliderHeld = null; // {top}: where the held slider was on screen
        function trackEnd(names) {
            const farthest = Math.max(0, ...names.map((name) => (stableEdges.get(name) || { courantMax: 0 }).courantMax));
            // A quarter past the farthest edge, to a tenth.
            return Math.max(shortestTrack, Math.ceil(12.5 * farthest) / 10);
        }
        function drawTrackMarks() {
            if (sliderHeld) return;
            const slider = $("courant-slider");
            const end = trackEnd(chosenOrder);
            if (Number(slider.max) !== end) {
                slider.max = String(end);
                moveSlider($("courant").value);
            }
            const min = Number(slider.min);
            const byEdge = new Map();
            for (const name of chosenOrder) {
                const edge = stableEdges.get(name);
                if (!edge || !(edge.courantMax > 0)) continue;
                const key = edge.courantMax;
                if (!byEdge.has(key)) byEdge.set(key, []);
                byEdge.get(key).push(titleOf(name) + (edge.includesEnd ? " (c ≤ " : " (c < ") + lab.roundTripText(key) + ")");
            }
            const marks = [...byEdge].sort((a, b) => a[0] - b[0]).map(([edge, schemes]) => {
                const mark = document.createElement("span");
                mark.className = "edge";
                mark.dataset.edge = String(edge);
                mark.style.left = (100 * (edge - min) / (end - min)) + "%";
                mark.textContent = lab.roundTripText(edge);
                mark.title = "stable up to here: " + schemes.join(", ");
                return mark;
            });
            const marksBox = $("courant-marks");
            marksBox.replaceChildren(...marks);
            marksBox.setAttribute("aria-label", marks.length ? "The chosen schemes' stability edges: "
                + marks.map((mark) => "c = " + mark.textContent + " for " + mark.title.slice("stable up to here: ".length))
                    .join("; ") : "No chosen scheme has a stability edge");
        }
        function holdSlider() {
            sliderHeld = { top: $("courant-slider").getBoundingClientRect().top };
        }
        function releaseSlider() {
            if (!sliderHeld) return;
            sliderHeld = null;
            drawTrackMarks();
        }
        // Whatever changed above it, the held slider stays where the pointer
        // or the finger has it.
        function keepSliderInPlace() {
            if (!sliderHeld) return;
            const moved = $("courant-slider").getBoundingClientRect().top - sliderHeld.top;
            if (Math.abs(moved) >= 0.5) window.scrollBy(0, moved);
        }

        // An empty number, or an empty text with a default of the lab's own
        // (the inflow's 0), is the lab's own choice, which the command line
        // makes where the option is left out.
        function commandLine(settings) {
            const words = ["advect_lab", "compare"];
            for (const { name, takesNumber, automatic } of options)
                if (settings[name] !== "" || !(takesNumber || automatic))
                    words.push("--" + name, shellWord(String(settings[name])));
            return words.join(" ");
        }

        // The page's state: the experiment on screen, its run in the worker
        // and the level shown.
        const state = {
            settings: null, // the texts the library accepted last
            runSettings: null, // those of the run on screen, which the next may be waiting for
            grid: null, // lab.experimentGrid(settings)
            runId: 0, // the id of the experiment message whose run is on screen
            run: null, // the worker's word on it: steps, endTime, timeStep, outputLevels, startingRange
            snapshot: null,
            measured: [], // per scheme of the run, its largest errors at the measured levels passed
            intendedTime: 0, // the time asked for, which a run with another c takes up
            playing: false,
            awaited: null, // the id of the march the page waits for
            view: "overlay",
            log: false,
            hidden: new Set(), // the curves the legend has hidden
            runAtOnce: false,
            cancelId: null,
            stopAwaited: null,
        };

        // Plots, each a uPlot with no legend of its own: the legend below the
        // plot is the page's, one for every plot, and works from the keyboard.
        const plots = { overlay: null, panels: [], error: null, errorTime: null, growth: null, phase: null };
        let plotKey = "";
        let offPlotMarks = [];
        const plotHeight = () => Math.round(Math.min(380, Math.max(200, Math.min(window.innerHeight * 0.42,
            widthOf($("view")) * 0.6))));
        const widthOf = (element) => Math.max(200, Math.floor(element.clientWidth));
        function asinhScale(span) {
            return { distr: 4, asinh: span > 0 ? span / 10 : 0.1 };
        }
        function newPlot(element, { title = "", series, scales, axes, height, hooks }) {
            return new uPlot({
                title, width: widthOf(element), height, series, scales, axes, hooks,
                legend: { show: false }, cursor: { drag: { x: false, y: false } },
            }, series.map(() => []), element);
        }
        // A plot off the screen is drawn when it comes on: while c is dragged
        // the page draws only what is seen.
        const seen = new Map(); // element -> whether it is on the screen
        const unseenDraws = new Map(); // element -> its latest drawing, not yet done
        const watcher = new IntersectionObserver((entries) => {
            for (const entry of entries) {
                seen.set(entry.target, entry.isIntersecting);
                const draw = unseenDraws.get(entry.target);
                if (entry.isIntersecting && draw) {
                    unseenDraws.delete(entry.target);
                    draw();
                }
            }
        });
        for (const id of ["error-plot", "error-time-plot", "growth-plot", "phase-plot"]) watcher.observe($(id));
        function drawWhenSeen(id, draw) {
            if (seen.get($(id)) === false) unseenDraws.set($(id), draw);
            else {
                unseenDraws.delete($(id));
                draw();
            }
        }
        // The error plots follow the run at most this often, the last state
        // always drawn: while a run plays, its frames go to u(x) first.
        const secondaryEvery = 100;
        let secondaryAt = 0;
        let secondaryTimer = null;
        const secondaryDraws = new Map();
        function drawSecondary(id, draw) {
            secondaryDraws.set(id, draw);
            const wait = secondaryAt + secondaryEvery - performance.now();
            if (wait <= 0) drawSecondaries();
            else if (secondaryTimer === null) secondaryTimer = setTimeout(drawSecondaries, wait);
        }
        function drawSecondaries() {
            secondaryTimer = null;
            secondaryAt = performance.now();
            for (const [id, draw] of secondaryDraws) drawWhenSeen(id, draw);
            secondaryDraws.clear();
        }
        function destroy(plot) {
            if (plot) plot.destroy();
            return null;
        }
        function schemeSeries(name) {
            return { label: titleOf(name), stroke: colourOf(name), width: 2, dash: deviceDash(lineOf(name).dash), spanGaps: false,
                points: { show: false } };
        }
        const exactSeries = { label: "exact", stroke: exactLine.colour, width: 2, dash: deviceDash(exactLine.dash),
            points: { show: false } };
        // A curve's sample in a legend: its line as the plot draws it.
        function swatchOf({ colour, dash }) {
            const svg = document.createElementNS("http://www.w3.org/2000/svg", "svg");
            svg.setAttribute("class", "swatch");
            svg.setAttribute("width", "28");
            svg.setAttribute("height", "8");
            svg.setAttribute("aria-hidden", "true");
            const line = document.createElementNS("http://www.w3.org/2000/svg", "line");
            for (const [name, value] of [["x1", 0], ["y1", 4], ["x2", 28], ["y2", 4], ["stroke", colour], ["stroke-width", 2.5],
                ["stroke-dasharray", dash.length ? dash.join(" ") : "none"]])
                line.setAttribute(name, String(value));
            svg.append(line);
            return svg;
        }
        // The legend of a plot that the page's legend is not beside: its
        // curves, by name, under it, in the plot's element.
        function plotLegend(id, entries) {
            const holder = $(id);
            let legend = holder.querySelector(".plot-legend");
            if (!legend) {
                legend = document.createElement("ul");
                legend.className = "plot-legend";
                legend.setAttribute("aria-label", "The curves of this plot");
            }
            // Below the plot, which a new plot of the element comes after.
            holder.append(legend);
            legend.replaceChildren(...entries.map(({ label, line }) => {
                const item = document.createElement("li");
                item.append(swatchOf(line), label);
                return item;
            }));
        }
        const schemeEntries = (names) => names.map((name) => ({ label: titleOf(name), line: lineOf(name) }));

        function yRange() {
            const [low, high] = state.run.startingRange;
            // A little room above and below the profile; values beyond it are
            // drawn to the edge and marked there, so that a growing mode does
            // not flatten the rest.
            const margin = Math.max(0.25 * (high - low), 1e-3);
            return [low - margin, high + margin];
        }
        // The marks at the plot's edge where a curve leaves it: a triangle in
        // the scheme's colour above the point where it is largest, or below
        // where it is smallest.
        let errorMarks = [];
        const drawOffPlotMarks = (plot) => drawEdgeMarks(plot, offPlotMarks);
        const drawErrorMarks = (plot) => drawEdgeMarks(plot, errorMarks);
        function drawEdgeMarks(plot, marks) {
            const context = plot.ctx;
            const { top, height } = plot.bbox;
            context.save();
            for (const { colour, x, above } of marks) {
                const left = plot.valToPos(x, "x", true);
                const edge = above ? top : top + height;
                const size = 7 * devicePixelRatio;
                context.fillStyle = colour;
                context.beginPath();
                context.moveTo(left, edge);
                context.lineTo(left - size, edge + (above ? size * 1.6 : -size * 1.6));
                context.lineTo(left + size, edge + (above ? size * 1.6 : -size * 1.6));
                context.closePath();
                context.fill();
            }
            context.restore();
        }
        function buildPlots() {
            const names = state.runSettings.schemes.split(",");
            const [low, high] = yRange();
            const key = [names.join(), low, high, state.log, state.view].join("|");
            if (key === plotKey) return;
            plotKey = key;
            plots.overlay = destroy(plots.overlay);
            plots.panels.forEach((panel) => panel.plot.destroy());
            plots.panels = [];
            $("panels").replaceChildren();
            const y = state.log ? Object.assign({ range: (plot, min, max) => padded(min, max, low, high) },
                asinhScale(high - low)) : { range: () => [low, high] };
            if (state.view === "overlay") plots.overlay = newPlot($("solution-plot"), {
                series: [{ label: "x" }, exactSeries, ...names.map(schemeSeries)],
                scales: { x: { time: false }, y },
                axes: [{ label: "x" }, Object.assign({ label: "u" }, state.log ? logAxis(signedDecades) : {})], height: plotHeight(),
                hooks: { draw: [drawOffPlotMarks] },
            });
            for (const name of state.view === "panels" ? names : []) {
                const element = document.createElement("div");
                element.className = "panel";
                const title = document.createElement("h3");
                element.append(title);
                const holder = document.createElement("div");
                element.append(holder);
                $("panels").append(element);
                const plot = newPlot(holder, {
                    series: [{ label: "x" }, exactSeries, schemeSeries(name)],
                    scales: { x: { time: false }, y: Object.assign({ range: (p, min, max) => padded(min, max, low, high) },
                        state.log ? asinhScale(high - low) : {}) },
                    axes: [{ size: 30 }, Object.assign({ size: 50 }, state.log ? logAxis(signedDecades) : {})], height: 180,
                });
                plots.panels.push({ name, element, title, holder, plot });
            }
            plots.error = destroy(plots.error);
            plots.error = newPlot($("error-plot"), {
                title: "u − exact at the current time",
                series: [{ label: "x" }, ...names.map(schemeSeries)],
                scales: { x: { time: false }, y: state.log ? Object.assign({}, asinhScale((high - low) / 100))
                    : { range: () => errorRange } },
                axes: [{ label: "x" }, Object.assign({ label: "u − exact" }, state.log ? logAxis(signedDecades) : {})],
                height: 260, hooks: { draw: [drawErrorMarks] },
            });
            plots.errorTime = destroy(plots.errorTime);
            plots.errorTime = newPlot($("error-time-plot"), {
                title: "largest error against time",
                series: [{ label: "t" }, ...names.map((name) => Object.assign(schemeSeries(name), { spanGaps: true }))],
                scales: { x: { time: false, range: [0, state.run.endTime] }, y: { distr: 3,
                    range: (plot, min, max) => (min > 0 && max > 0 ? [min / 2, max * 2] : [1e-16, 1]) } },
                axes: [{ label: "t" }, Object.assign({ label: "largest |u − exact|" }, logAxis(decades))], height: 260,
            });
            plotLegend("error-plot", schemeEntries(names));
            plotLegend("error-time-plot", schemeEntries(names));
            applyHidden();
            headTable(names);
            drawLegend(names);
        }
        // A log axis's ticks: a few decades, evenly spaced, whatever the range.
        function decades(plot, axis, min, max) {
            const first = Math.floor(Math.log10(min));
            const last = Math.ceil(Math.log10(max));
            const step = Math.max(1, Math.ceil((last - first) / 6));
            const ticks = [];
            for (let k = first; k <= last; k += step) ticks.push(Math.pow(10, k));
            return ticks;
        }
        // An asinh axis's ticks: 0 and a few decades either side of it, from
        // the threshold where the scale turns logarithmic.
        function signedDecades(plot, axis, min, max) {
            const threshold = plot.scales[plot.axes[axis].scale].asinh;
            const largest = Math.max(Math.abs(min), Math.abs(max));
            const first = Math.floor(Math.log10(threshold));
            const last = Math.ceil(Math.log10(largest));
            const step = Math.max(1, Math.ceil((last - first) / 3));
            const ticks = min <= 0 && max >= 0 ? [0] : [];
            for (let k = first; k <= last; k += step)
                for (const tick of [Math.pow(10, k), -Math.pow(10, k)]) if (tick >= min && tick <= max) ticks.push(tick);
            return ticks.sort((a, b) => a - b);
        }
        // An axis whose ticks the splits give, each labelled as the console
        // writes a number.
        function logAxis(splits) {
            return { size: 60, splits, filter: (plot, ticks) => ticks,
                values: (plot, ticks) => ticks.map((tick) => (tick === null ? "" : consoleNumber(tick))) };
        }
        function padded(min, max, low, high) {
            const a = Number.isFinite(min) ? Math.min(min, low) : low;
            const b = Number.isFinite(max) ? Math.max(max, high) : high;
            const room = 0.05 * (b - a);
            return [a - room, b + room];
        }
        let errorRange = [-1, 1];

        // The legend: a button per curve that hides or shows it in every
        // plot, with the value of a curve that leaves the plot.
        function drawLegend(names) {
            const legend = $("legend");
            legend.replaceChildren();
            for (const name of ["exact", ...names]) {
                const item = document.createElement("li");
                const button = document.createElement("button");
                button.type = "button";
                button.dataset.curve = name;
                button.setAttribute("aria-pressed", String(!state.hidden.has(name)));
                const swatch = swatchOf(lineOf(name));
                const off = document.createElement("span");
                off.className = "off-plot";
                button.append(swatch, name === "exact" ? "exact" : titleOf(name), off);
                button.addEventListener("click", () => {
                    if (state.hidden.has(name)) state.hidden.delete(name);
                    else state.hidden.add(name);
                    button.setAttribute("aria-pressed", String(!state.hidden.has(name)));
                    applyHidden();
                });
                item.append(button);
                legend.append(item);
            }
        }
        function applyHidden() {
            const names = state.runSettings.schemes.split(",");
            const shown = (name) => !state.hidden.has(name);
            if (plots.overlay) {
                plots.overlay.setSeries(1, { show: shown("exact") });
                names.forEach((name, k) => plots.overlay.setSeries(k + 2, { show: shown(name) }));
            }
            for (const panel of plots.panels) panel.element.hidden = !shown(panel.name);
            for (const plot of [plots.error, plots.errorTime])
                if (plot) names.forEach((name, k) => plot.setSeries(k + 1, { show: shown(name) }));
        }

        // The table's cells: the scheme, its status and its measures, in the
        // library's columns. Its rows are made once per run and their cells'
        // texts replaced, which keeps a frame's work small.
        function headTable(names) {
            const head = $("measures").tHead.rows[0];
            head.replaceChildren();
            for (const title of ["scheme", "status", ...columns.map((column) => column.title)]) {
                const cell = document.createElement("th");
                cell.scope = "col";
                cell.textContent = title;
                head.append(cell);
            }
            const rows = $("measures").tBodies[0];
            rows.replaceChildren();
            for (const name of names) {
                const row = rows.insertRow();
                row.dataset.scheme = name;
                for (let i = 0; i < columns.length + 2; ++i) {
                    const cell = document.createElement(i === 0 ? "th" : "td");
                    if (i === 0) cell.scope = "row";
                    row.append(cell);
                }
            }
        }

        // What the run shows at the level reached.
        let runsDrawn = 0;
        let lastRunDrawn = null;
        function drawSnapshot() {
            const snapshot = state.snapshot;
            if (!snapshot || !state.run || !plots.error) return;
            if (lastRunDrawn !== state.runId) {
                lastRunDrawn = state.runId;
                runsDrawn += 1;
            }
            $("time").textContent = "t = " + consoleNumber(snapshot.time);
            $("run-note").textContent = "level " + snapshot.level + " of " + state.run.steps + " (T = "
                + consoleNumber(state.run.endTime) + ", Δt = " + consoleNumber(state.run.timeStep) + ")";
            $("run-fault").textContent = snapshot.fault || "";
            const scrubber = $("time-scrubber");
            scrubber.value = String(snapshot.level);
            scrubber.setAttribute("aria-valuetext", "t = " + consoleNumber(snapshot.time));
            $("scrubber-time").textContent = consoleNumber(snapshot.time);
            $("next-output").disabled = !state.run.outputLevels.some((n) => n > snapshot.level);
            $("step-back").disabled = snapshot.level === 0;

            const x = Array.from(snapshot.x);
            const [low, high] = yRange();
            const reach = high - low;
            const data = [x, Array.from(snapshot.exact)];
            offPlotMarks = [];
            const legend = $("legend");
            snapshot.schemes.forEach((entry) => {
                const off = legend.querySelector('button[data-curve="' + entry.name + '"] .off-plot');
                if (!entry.u) {
                    data.push(x.map(() => null));
                    if (off) off.textContent = entry.diverged ? " diverged" : "";
                    return;
                }
                const u = Array.from(entry.u);
                const texts = [];
                if (!state.log && entry.largest > high) {
                    offPlotMarks.push({ name: entry.name, colour: colourOf(entry.name), x: x[u.indexOf(entry.largest)] ?? x[0],
                        above: true });
                    texts.push("↑ " + consoleNumber(entry.largest));
                }
                if (!state.log && entry.smallest < low) {
                    offPlotMarks.push({ name: entry.name, colour: colourOf(entry.name), x: x[u.indexOf(entry.smallest)] ?? x[0],
                        above: false });
                    texts.push("↓ " + consoleNumber(entry.smallest));
                }
                if (off) off.textContent = texts.length ? " " + texts.join(" ") : "";
                // Drawn out to the plot's edge; far beyond it, a gap rather
                // than a line across the plot.
                data.push(state.log ? u : u.map((value) => (value >= low - reach && value <= high + reach ? value : null)));
            });
            offPlotMarks = offPlotMarks.filter((mark) => !state.hidden.has(mark.name));
            if (plots.overlay) plots.overlay.setData(data);
            else
                plots.panels.forEach((panel, k) => {
                    const entry = snapshot.schemes[k];
                    panel.title.replaceChildren(titleOf(panel.name) + " ");
                    if (entry.status !== "bounded") {
                        const status = document.createElement("span");
                        status.className = "status";
                        status.textContent = entry.status;
                        panel.title.append(status);
                    }
                    panel.plot.setData([data[0], data[1], entry.u ? Array.from(entry.u) : x.map(() => null)]);
                });

            // u - exact: on its own scale, the schemes that stay bounded
            // setting it and one that grows drawn to its edge.
            const errorX = Array.from(snapshot.errorX);
            const bounded = snapshot.schemes.filter((entry) => entry.error && !entry.grows);
            let largest = 0;
            for (const entry of bounded.length ? bounded : snapshot.schemes.filter((e) => e.error))
                for (const value of entry.error) largest = Math.max(largest, Math.abs(value));
            largest = largest > 0 ? 1.1 * largest : 1e-3 * Math.max(reach, 1e-3);
            errorRange = [-largest, largest];
            const errorPlot = plots.error;
            // A scheme whose error leaves this scale is marked at the edge,
            // above its largest error and below its smallest, with both in
            // the plot's legend.
            const errorLeaves = [];
            const marks = [];
            for (const entry of snapshot.schemes) {
                if (!entry.error || state.log || state.hidden.has(entry.name)) continue;
                const error = Array.from(entry.error);
                const high = Math.max(...error);
                const low = Math.min(...error);
                const texts = [];
                if (high > largest) {
                    marks.push({ colour: colourOf(entry.name), x: errorX[error.indexOf(high)], above: true });
                    texts.push("↑ " + consoleNumber(high));
                }
                if (low < -largest) {
                    marks.push({ colour: colourOf(entry.name), x: errorX[error.indexOf(low)], above: false });
                    texts.push("↓ " + consoleNumber(low));
                }
                if (texts.length) errorLeaves.push({ name: entry.name, text: texts.join(" ") });
            }
            drawSecondary("error-plot", () => {
                errorMarks = marks;
                const names = snapshot.schemes.map((entry) => entry.name);
                plotLegend("error-plot", schemeEntries(names).map((item, k) => {
                    const leaves = errorLeaves.find((leaving) => leaving.name === names[k]);
                    return leaves ? Object.assign(item, { label: item.label + " " + leaves.text }) : item;
                }));
                errorPlot.setData([errorX, ...snapshot.schemes.map((entry) => (entry.error
                    ? Array.from(entry.error, (e) => (state.log || Math.abs(e) <= 2 * largest ? e : null))
                    : errorX.map(() => null)))]);
            });
            const errorTimePlot = plots.errorTime;
            const measured = state.measured;
            drawSecondary("error-time-plot", () => {
                const times = measured.reduce((longest, m) => (m.time.length > longest.length ? m.time : longest), []);
                errorTimePlot.setData([times.slice(), ...measured.map((m) => times.map((_, i) =>
                    (i < m.error.length && m.error[i] > 0 ? m.error[i] : null)))]);
            });

            const rows = $("measures").tBodies[0];
            snapshot.schemes.forEach((entry, k) => {
                const cells = rows.rows[k] ? rows.rows[k].cells : null;
                if (!cells) return;
                [titleOf(entry.name), entry.status, ...entry.cells.map((cell) => cell.text)].forEach((text, i) => {
                    if (cells[i].textContent !== text) cells[i].textContent = text;
                });
                cells[1].className = entry.diverged ? "diverged" : entry.status === "growing" ? "growing" : "";
            });
            drawWarnings();
            keepSliderInPlace();
        }

        // The warnings, in the command line's words where it has them: a
        // scheme unstable at c, or beyond the c it is stated for; one whose
        // values have grown past the profile's range; one that has diverged.
        // The list is replaced only when it changes, so that a screen reader
        // announces each warning once.
        let warningsShown = "";
        function drawWarnings() {
            const texts = [];
            const c = state.settings ? lab.readNumber(String(state.settings.courant)) : null;
            if (state.settings && c !== null)
                for (const name of state.settings.schemes.split(",")) {
                    const warning = instabilityWarning(name, c);
                    if (warning) texts.push(warning);
                }
            if (state.snapshot)
                for (const entry of state.snapshot.schemes) {
                    if (entry.divergedAt !== null)
                        texts.push(titleOf(entry.name) + " diverged at t = " + consoleNumber(entry.divergedAt)
                            + ": its values stopped being finite");
                    else if (entry.grows)
                        texts.push(titleOf(entry.name) + " has grown past " + "four times the profile's range"
                            + (state.log ? "" : ": its curve leaves the plot, and the log scale shows it"));
                }
            const joined = texts.join("\n");
            if (joined === warningsShown) return;
            warningsShown = joined;
            // More than the box shows: how many, beside the box's scroll.
            const lines = texts.length + ($("end-time-note").textContent ? 1 : 0);
            $("warning-count").textContent = lines > 3 ? texts.length + " warnings, scroll for all" : "";
            $("warnings").replaceChildren(...texts.map((text) => {
                const item = document.createElement("li");
                item.textContent = text;
                item.title = text;
                if (text.startsWith("warning: ")) item.className = "unstable-warning";
                return item;
            }));
        }
        // The library's warning for each scheme at c, worked out once per c.
        let warningsAt = { c: null, of: new Map() };
        function instabilityWarning(name, c) {
            const integrator = $("time-integrator").value;
            if (warningsAt.c !== c || warningsAt.integrator !== integrator) warningsAt = { c, integrator, of: new Map() };
            if (!warningsAt.of.has(name)) warningsAt.of.set(name, lab.instabilityWarning(name, c, integrator));
            return warningsAt.of.get(name);
        }
        // Beside each scheme: unstable at this c, or beyond its stated range;
        // and a nonlinear one's stated range, WENO5's with its integrator.
        function drawSchemeMarks(c) {
            for (const scheme of catalogue) {
                const stated = lab.statedRange(scheme.name, $("time-integrator").value);
                if (stated) {
                    $("range-" + scheme.name).textContent = stated.text.replace("<=", "≤") + ", as stated";
                    $("range-" + scheme.name).title = stated.verdict;
                    stableEdges.set(scheme.name, { courantMax: stated.courantMax, includesEnd: stated.includesEnd });
                }
                const warning = c !== null && Number.isFinite(c) && c > 0 ? instabilityWarning(scheme.name, c) : "";
                $("unstable-" + scheme.name).textContent = warning === "" ? ""
                    : scheme.linear ? "unstable at this c" : "beyond its stated c";
            }
        }

        // |G| of the chosen linear schemes at c, redrawn in place as the
        // slider moves; their phase speed follows from the other worker.
        let modesNames = "";
        let modesC = null;
        function requestModes(settings) {
            const c = lab.readNumber(String(settings.courant));
            if (c === null) return;
            const names = settings.schemes.split(",").filter((name) => byName.get(name) && byName.get(name).linear);
            modesC = c;
            send(runWorker, { type: "growth", c, names });
            send(analysisWorker, { type: "phase", c, names });
            if (names.join() !== modesNames || !plots.growth) {
                modesNames = names.join();
                plots.growth = destroy(plots.growth);
                plots.phase = destroy(plots.phase);
                const series = [{ label: "θ" }, ...names.map(schemeSeries)];
                plots.growth = newPlot($("growth-plot"), {
                    title: names.length ? "largest |G(θ)| per step" : "|G(θ)|: no linear scheme chosen",
                    series: [...series, { label: "|G| = 1", stroke: unitLine.colour, width: 1, dash: deviceDash(unitLine.dash),
                        points: { show: false } }],
                    scales: { x: { time: false, range: [0, Math.PI] } },
                    axes: [{ label: "θ = k·Δx" }, { label: "|G|" }], height: 260,
                });
                plots.phase = newPlot($("phase-plot"), {
                    title: names.length ? "relative phase speed" : "phase speed: no linear scheme chosen", series,
                    scales: { x: { time: false, range: [0, Math.PI] } },
                    axes: [{ label: "θ = k·Δx" }, { label: "phase speed / a" }], height: 260,
                });
                plotLegend("growth-plot", [...schemeEntries(names), ...(names.length ? [{ label: "|G| = 1", line: unitLine }] : [])]);
                plotLegend("phase-plot", schemeEntries(names));
            }
        }
        let growthShown = [];
        function drawGrowth(message) {
            if (message.c !== modesC || message.curves.map((curve) => curve.name).join() !== modesNames) return;
            growthShown = message.curves;
            $("modes-heading").textContent = "Fourier modes of the linear schemes at c = " + lab.roundTripText(message.c);
            const plot = plots.growth;
            drawWhenSeen("growth-plot", () => plot.setData([message.curves.length ? thetas : [],
                ...message.curves.map((curve) => Array.from(curve.growth)), message.curves.length ? thetas.map(() => 1) : []]));
        }
        function drawPhase(message) {
            if (message.curves.map((curve) => curve.name).join() !== modesNames) return;
            const plot = plots.phase;
            drawWhenSeen("phase-plot", () => {
                plot.setData([message.curves.length ? thetas : [], ...message.curves.map((curve) => Array.from(curve.phase))]);
                const title = plot.root.querySelector(".u-title");
                if (title) title.textContent = "relative phase speed at c = " + lab.roundTripText(message.c);
            });
        }

        // Progress of the work under way, and its Cancel, once it has taken
        // half a second.
        const jobs = new Map(); // id -> what the progress bar calls the work
        let progressShown = null;
        function progressed(message) {
            if (!jobs.has(message.id) || message.elapsed < progressAfter) return;
            const share = message.total > 0 ? message.done / message.total : 0;
            const left = share > 0 ? (message.elapsed * (1 - share)) / share : null;
            progressShown = message.id;
            $("progress").hidden = false;
            $("progress-label").textContent = jobs.get(message.id);
            $("progress-bar").value = share;
            $("progress-text").textContent = Math.floor(100 * share) + " % done"
                + (left === null ? "" : ", about " + secondsText(left) + " left");
        }
        function secondsText(milliseconds) {
            const seconds = Math.ceil(milliseconds / 1000);
            if (seconds < 120) return seconds + " s";
            if (seconds < 7200) return Math.round(seconds / 60) + " min";
            return Math.round(seconds / 3600) + " h";
        }
        function ended(id) {
            jobs.delete(id);
            if (progressShown === id || jobs.size === 0) {
                progressShown = null;
                $("progress").hidden = true;
            }
        }
        function startJob(worker, message, label) {
            const id = send(worker, message);
            jobs.set(id, label);
            return id;
        }

        function stopPlaying() {
            state.playing = false;
            $("play").textContent = "Play";
        }
        function setRunnable(runnable) {
            for (const id of ["play", "step", "step-back", "next-output", "reset", "download", "save-png", "save-level-csv",
                "time-scrubber"])
                $(id).disabled = !runnable;
        }
        // Nothing to show: no curve, row or warning of an earlier run stays.
        function clearRun() {
            state.settings = null;
            state.runSettings = null;
            runWaiting = false;
            state.snapshot = null;
            state.run = null;
            plotKey = "";
            plots.overlay = destroy(plots.overlay);
            plots.error = destroy(plots.error);
            plots.errorTime = destroy(plots.errorTime);
            plots.growth = destroy(plots.growth);
            plots.phase = destroy(plots.phase);
            modesNames = "";
            plots.panels.forEach((panel) => panel.plot.destroy());
            plots.panels = [];
            $("panels").replaceChildren();
            $("legend").replaceChildren();
            for (const legend of document.querySelectorAll(".plot-legend")) legend.replaceChildren();
            $("measures").tBodies[0].replaceChildren();
            $("run-note").textContent = "";
            $("end-time-note").textContent = "";
            warningsShown = "";
            $("warnings").replaceChildren();
            $("warning-count").textContent = "";
        }

        function gotoLevel(level, label) {
            if (!state.run) return;
            const target = Math.max(0, Math.min(state.run.steps, Math.floor(level)));
            state.intendedTime = target * state.run.timeStep;
            state.awaited = startJob(runWorker, { type: "goto", level: target },
                label || "Marching to t = " + consoleNumber(state.intendedTime));
        }

        // Every change: check, show the faults or start the new experiment,
        // marched to the time on screen.
        let experimentFaulty = false;
        function experimentChanged() {
            const settings = readControls();
            $("expression-field").hidden = profileSelect.value !== ownExpression;
            $("command-line").value = commandLine(settings);
            const fault = chosenOrder.length === 0 ? { field: "schemes", message: "Choose at least one scheme." }
                : lab.experimentFault(settings);
            const typed = fault && fault.field && fault.field !== "schemes" ? String(settings[fault.field]) : "";
            const message = fault ? shortenedIn(fault.message, typed) : "";
            $("expression-message").textContent = fault && fault.field === "profile" ? message : "";
            $("experiment-fault").textContent = fault && fault.field !== "profile" ? message : "";
            drawSchemeMarks(fault && fault.field === "courant" ? null : lab.readNumber(String(settings.courant)));
            drawTrackMarks();
            experimentFaulty = Boolean(fault);
            if (fault) {
                stopPlaying();
                setRunnable(false);
                runWaiting = false;
                if (chosenOrder.length === 0) clearRun();
                scheduleUrl();
                return false;
            }
            // The buttons act on a run on screen: the first one's, once it is.
            setRunnable(state.run !== null && state.snapshot !== null);
            if (firstRunId !== null) runAtOnceCancelled();
            state.settings = settings;
            state.grid = lab.experimentGrid(settings);
            $("end-time-note").textContent = state.grid.note || "";
            $("time-scrubber").max = String(state.grid.steps);
            drawWarnings();
            keepSliderInPlace();
            scheduleUrl();
            startRun();
            return true;
        }

        // The run of the experiment on screen. While the last one is still
        // marching, and has not marched long, the next waits for it, so that
        // a slider dragged faster than the runs are made still shows one run
        // after another; one that takes long is dropped for the new one.
        const patience = 150;
        let runSentAt = 0;
        let runWaiting = false;
        function startRun(now = false) {
            if (!now && state.awaited !== null && state.awaited === state.runId && performance.now() - runSentAt < patience) {
                runWaiting = true;
                return;
            }
            runWaiting = false;
            runSentAt = performance.now();
            state.runSettings = state.settings;
            state.runId = startJob(runWorker, { type: "experiment", settings: state.settings, time: state.intendedTime },
                "Marching to t = " + consoleNumber(Math.min(state.intendedTime, state.grid.endTime)));
            state.awaited = state.runId;
            requestModes(state.settings);
        }
        // A run that waited starts once the one before it is drawn, or at
        // the latest when its patience is up.
        function runWaited() {
            if (runWaiting && state.settings) startRun();
        }
        setInterval(runWaited, patience);

        // Half way to T, where that is at most this many point updates.
        const mostOpeningUpdates = 2e7;
        function openingTime(settings) {
            const grid = lab.experimentGrid(settings);
            const schemes = settings.schemes === "" ? allSchemes.length : settings.schemes.split(",").length;
            return Math.ceil(grid.steps / 2) * grid.domainPoints * schemes <= mostOpeningUpdates ? grid.endTime / 2 : 0;
        }

        // A link that opens one of the experiments to try shows its
        // explanation above the plot, until it is closed.
        function showExperimentNote(settings) {
            const sameExperiment = (href) => {
                const given = new URLSearchParams(href.replace(/^\?/, ""));
                return options.every(({ name }) => name === "schemes" ? (given.get(name) ?? "") === settings.schemes
                    : (given.has(name) ? given.get(name) : defaults[name]) === settings[name]);
            };
            const item = Array.from($("experiments").children).find((entry) =>
                sameExperiment(entry.querySelector("a").getAttribute("href")));
            if (!item) return;
            $("experiment-text").replaceChildren(...Array.from(item.childNodes, (node) => node.cloneNode(true)));
            $("experiment-note").hidden = false;
        }
        $("close-note").addEventListener("click", () => {
            $("experiment-note").hidden = true;
        });

        // The link: the URL follows every change, a little after it, and
        // holds the time shown once the run stands still.
        let urlTimer = null;
        function scheduleUrl() {
            if (urlTimer === null) urlTimer = setTimeout(writeUrl, 300);
        }
        function writeUrl() {
            urlTimer = null;
            const query = new URLSearchParams();
            const settings = readControls();
            for (const { name } of options) query.set(name, String(settings[name]));
            if ($("steps-per-frame").value !== "1") query.set("steps-per-frame", $("steps-per-frame").value);
            // t = 0 too, since a link without t opens moving.
            if (state.snapshot && !state.playing) query.set("t", linkTime(state.snapshot));
            if (state.view !== "overlay") query.set("view", state.view);
            if (state.log) query.set("scale", "log");
            if (state.runAtOnce) query.set("run", "1");
            history.replaceState(null, "", "?" + query.toString());
        }

        // The time as the page shows it, where that text opens at the same
        // level (the nearest to it); the shortest text of the double where
        // six digits cannot tell two levels apart.
        function linkTime(snapshot) {
            const shown = consoleNumber(snapshot.time);
            return Math.round(Number(shown) / state.run.timeStep) === snapshot.level ? shown : lab.roundTripText(snapshot.time);
        }

        // The link's experiment and the page's own settings, and what of it
        // was refused: a name the page does not take (with the option it may
        // mean), a name given twice, or a value the library or the page
        // refuses, in the command line's words. What is refused takes its
        // default and the rest of the link is kept; a t past the end opens at
        // the end.
        function readLink() {
            const query = new URLSearchParams(window.location.search);
            const given = new Map();
            for (const [name, value] of query) given.set(name, [...(given.get(name) || []), value]);
            const problems = [];
            for (const [name, values] of given) {
                if (!linkNames.includes(name)) {
                    problems.push(shortened(name) + ": no such setting" + (meaning(name) ? " (perhaps " + meaning(name) + ")" : ""));
                } else if (values.length > 1) {
                    problems.push(name + ": given more than once; give it once");
                }
            }
            const taken = (name) => given.has(name) && given.get(name).length === 1;
            const value = (name) => given.get(name)[0];
            const quoted = (name) => name + "=" + shortened(value(name));
            const settings = Object.assign({}, defaults);
            for (const { name } of options) if (taken(name)) settings[name] = value(name);
            // One value refused at a time, each back to its default, until the
            // library takes the experiment; a fault no value of the link
            // makes (one of the defaults') refuses the whole experiment.
            const refusedValues = [];
            for (let fault = lab.experimentFault(settings); fault; fault = lab.experimentFault(settings)) {
                const name = fault.field;
                if (!name || !taken(name) || settings[name] === defaults[name]) {
                    refusedValues.push("The link's experiment was refused (" + fault.message + ")");
                    Object.assign(settings, defaults);
                    if (lab.experimentFault(settings)) break;
                    continue;
                }
                refusedValues.push("The link's " + quoted(name) + " was refused (" + shortenedIn(fault.message, value(name))
                    + "), and " + name + " is its default, " + (defaults[name] === "" ? "the lab's choice" : defaults[name]));
                settings[name] = defaults[name];
            }
            const page = {};
            const grid = lab.experimentGrid(settings);
            const pageNumber = (name, low, high, whole, symbol) => {
                const read = lab.readPageNumber(value(name), low, true, high, whole, symbol);
                if (read.message === undefined) return read.value;
                refusedValues.push("The link's " + quoted(name) + " was refused (" + name + ": "
                    + shortenedIn(read.message, value(name)) + ")");
                return undefined;
            };
            const choice = (name, choices) => {
                if (choices.includes(value(name))) return value(name);
                refusedValues.push("The link's " + quoted(name) + " was refused (" + name + ": '" + shortened(value(name))
                    + "' is not one of " + choices.join(", ") + ")");
                return undefined;
            };
            if (taken("steps-per-frame")) page.stepsPerFrame = pageNumber("steps-per-frame", 1, mostStepsPerFrame, true, "S");
            // A t past the end (or past the six digits of T that the page
            // shows) opens at the end.
            if (taken("t")) {
                const time = pageNumber("t", 0, Infinity, false, "t");
                if (time !== undefined) {
                    const shownEnd = Math.max(grid.endTime, Number(consoleNumber(grid.endTime)));
                    if (time > shownEnd) refusedValues.push("The link's " + quoted("t") + " is past the run's end, T = "
                        + consoleNumber(grid.endTime) + ": the page opened at the end");
                    page.time = Math.min(time, grid.endTime);
                }
            }
            if (taken("view")) page.view = choice("view", ["overlay", "panels"]);
            if (taken("scale")) page.scale = choice("scale", ["linear", "log"]);
            if (taken("run")) page.run = choice("run", ["1"]);
            const notices = [];
            if (problems.length) notices.push("The link was refused in part (" + problems.join("; ") + "; a link takes "
                + linkNames.join(", ") + "): the page left " + (problems.length > 1 ? "them" : "it") + " out");
            notices.push(...refusedValues);
            // A t past the end is no refusal: the run and its table are the link's.
            const refused = notices.length > 0 && !(problems.length === 0 && refusedValues.every((text) => text.includes("is past the run's end")));
            return { settings, page, notice: notices.length ? notices.join(". ") + "." : null, refused };
        }
        // The setting a name the page does not take may mean: an option's
        // symbol (c for courant, J for points), its name with the command
        // line's dashes, or a name a letter or two from it.
        function meaning(name) {
            const bare = name.replace(/^-+/, "");
            if (linkNames.includes(bare)) return bare;
            const symbol = options.find((option) => option.valueName.length === 1
                && option.valueName.toLowerCase() === bare.toLowerCase());
            if (symbol) return symbol.name;
            const near = linkNames.map((known) => [editDistance(bare.toLowerCase(), known), known])
                .filter(([distance, known]) => distance <= Math.min(2, known.length - 1)).sort((a, b) => a[0] - b[0]);
            return near.length ? near[0][1] : null;
        }

        function readStepsPerFrame() {
            const text = $("steps-per-frame").value;
            const read = lab.readPageNumber(text, 1, true, mostStepsPerFrame, true, "S");
            $("steps-fault").textContent = read.message !== undefined
                ? "steps per frame: " + shortenedIn(read.message, text) : "";
            return read.message !== undefined ? null : read.value;
        }

        // Play: each frame earns the steps per frame times the pace, and
        // asks for the whole steps earned once the last ones are drawn, so
        // that the page never queues more than the worker makes; below a pace
        // of 1 a step takes several frames (slow motion).
        let earned = 0;
        function frame() {
            if (!state.playing) return;
            requestAnimationFrame(frame);
            if (state.awaited !== null || !state.run || !state.snapshot) return;
            if (state.snapshot.level >= state.run.steps) {
                stopPlaying();
                scheduleUrl();
                return;
            }
            const count = readStepsPerFrame();
            if (count === null) {
                stopPlaying();
                return;
            }
            earned = Math.min(earned + count * Number($("pace").value), mostStepsPerFrame);
            if (earned < 1) return;
            const steps = Math.floor(earned);
            earned -= steps;
            gotoLevel(state.snapshot.level + steps);
        }
        function togglePlay() {
            if ($("play").disabled) return;
            if (state.playing) {
                stopPlaying();
                scheduleUrl();
                return;
            }
            if (readStepsPerFrame() === null) return;
            if (state.snapshot && state.run && state.snapshot.level >= state.run.steps) gotoLevel(0);
            state.playing = true;
            earned = 0;
            $("play").textContent = "Pause";
            requestAnimationFrame(frame);
        }

        // A text in lines no wider than width, broken between words (a
        // word wider than the width on a line of its own).
        function wrappedLines(context, text, width) {
            const lines = [];
            let line = "";
            for (const word of text.split(" ")) {
                const longer = line === "" ? word : line + " " + word;
                if (line !== "" && context.measureText(longer).width > width) {
                    lines.push(line);
                    line = word;
                } else {
                    line = longer;
                }
            }
            if (line !== "") lines.push(line);
            return lines;
        }

        // Save as PNG: the plot as it is shown, its curves' legend below it.
        function savePng() {
            const shown = state.view === "overlay" ? [{ title: "", plot: plots.overlay }]
                : plots.panels.filter((panel) => !panel.element.hidden).map((panel) => ({ title: panel.title.textContent,
                    plot: panel.plot }));
            if (!shown.length || !state.snapshot) return;
            const ratio = devicePixelRatio;
            const first = shown[0].plot.ctx.canvas;
            const across = state.view === "overlay" ? 1 : Math.max(1, Math.floor(widthOf($("panels")) / 240));
            const titleHeight = 20 * ratio;
            const cellWidth = first.width;
            const cellHeight = first.height + (state.view === "overlay" ? 0 : titleHeight);
            const rows = Math.ceil(shown.length / across);
            const names = state.runSettings.schemes.split(",").filter((name) => !state.hidden.has(name));
            const legendHeight = state.view === "overlay" ? (names.length + 1) * 18 * ratio + 8 * ratio : 0;
            const canvas = document.createElement("canvas");
            canvas.width = cellWidth * across;
            const context = canvas.getContext("2d");
            // The title, the time and the experiment's options, wrapped at
            // the figure's width between words.
            const titleFont = "bold " + 14 * ratio + "px sans-serif";
            context.font = titleFont;
            const titleLines = wrappedLines(context, "u(x) at " + $("time").textContent + ": "
                + commandLine(state.runSettings).slice("advect_lab compare ".length), canvas.width - 16 * ratio);
            const head = (titleLines.length * 18 + 10) * ratio;
            canvas.height = head + rows * cellHeight + legendHeight;
            context.fillStyle = "#fff";
            context.fillRect(0, 0, canvas.width, canvas.height);
            context.fillStyle = "#111";
            context.font = titleFont;
            titleLines.forEach((line, k) => context.fillText(line, 8 * ratio, (19 + 18 * k) * ratio));
            context.font = 12 * ratio + "px sans-serif";
            shown.forEach(({ title, plot }, k) => {
                const left = (k % across) * cellWidth;
                const top = head + Math.floor(k / across) * cellHeight;
                if (title) {
                    context.fillStyle = "#111";
                    context.fillText(title, left + 8 * ratio, top + 14 * ratio);
                }
                context.drawImage(plot.ctx.canvas, left, top + (title ? titleHeight : 0));
            });
            if (legendHeight) {
                const legend = $("legend");
                let top = head + rows * cellHeight + 14 * ratio;
                for (const name of ["exact", ...names]) {
                    if (state.hidden.has(name)) continue;
                    // The line as the plot draws it, dashes and all.
                    const { colour, dash } = lineOf(name);
                    context.save();
                    context.strokeStyle = colour;
                    context.lineWidth = 2 * ratio;
                    context.setLineDash(dash.map((length) => length * ratio));
                    context.beginPath();
                    context.moveTo(8 * ratio, top - 4.5 * ratio);
                    context.lineTo(36 * ratio, top - 4.5 * ratio);
                    context.stroke();
                    context.restore();
                    context.fillStyle = "#111";
                    const off = legend.querySelector('button[data-curve="' + name + '"] .off-plot');
                    context.fillText((name === "exact" ? "exact" : titleOf(name)) + (off && off.textContent
                        ? "  " + off.textContent : ""), 42 * ratio, top);
                    top += 18 * ratio;
                }
            }
            canvas.toBlob((blob) => saveBlob(blob, "u_at_t_" + consoleNumber(state.snapshot.time) + ".png"), "image/png");
        }

        // What the workers say.
        let runAtOnceCsv = null;
        let firstRunId = null;
        runWorker.onmessage = analysisWorker.onmessage = (event) => {
            const message = event.data;
            switch (message.type) {
            case "ready":
                break;
            case "run":
                if (message.id !== state.runId) break;
                if (message.fault) {
                    // Nothing of the run before it stays to be marched.
                    stopPlaying();
                    setRunnable(false);
                    clearRun();
                    $("run-fault").textContent = message.fault;
                    ended(message.id);
                    state.awaited = null;
                    publishRefusal(message.fault);
                    runWaited();
                    break;
                }
                $("run-fault").textContent = "";
                state.run = message;
                state.measured = state.runSettings.schemes.split(",").map(() => ({ time: [], error: [] }));
                $("time-scrubber").max = String(message.steps);
                buildPlots();
                break;
            case "snapshot":
                // A march under way shows where it has got to, and goes on.
                if (!message.partial) {
                    ended(message.id);
                    if (message.id === state.awaited) state.awaited = null;
                    if (message.id === state.stopAwaited) state.stopAwaited = null;
                }
                if (message.runId !== state.runId || !state.run) {
                    runWaited();
                    break;
                }
                message.snapshot.schemes.forEach((entry, k) => {
                    const measured = state.measured[k];
                    measured.time.length = Math.min(measured.time.length, entry.measuredFrom);
                    measured.error.length = measured.time.length;
                    for (let i = 0; i < entry.measuredTime.length; ++i) {
                        measured.time.push(entry.measuredTime[i]);
                        measured.error.push(entry.measuredError[i]);
                    }
                });
                state.snapshot = message.snapshot;
                if (!experimentFaulty) setRunnable(true);
                // Where a cancelled march stopped is the time on screen now.
                if (message.id === state.cancelId) state.intendedTime = message.snapshot.time;
                requestDraw();
                if (!state.playing) scheduleUrl();
                if (state.runAtOnce && runAtOnceCsv === null && message.id === firstRunId && !message.partial)
                    runAtOnceCsv = startJob(runWorker, { type: "csv" }, "Running to T for comparison.csv");
                // The next run, which waited for this one, once this one is shown.
                runWaited();
                break;
            case "progress":
                progressed(message);
                break;
            case "growth":
                drawGrowth(message);
                break;
            case "phase":
                drawPhase(message);
                break;
            case "range": {
                const range = $("range-" + message.name);
                if (range) range.textContent = message.range.text === "none" ? "stable for no c"
                    : message.range.text.replace("<=", "≤");
                stableEdges.set(message.name, message.range);
                drawTrackMarks();
                break;
            }
            case "csv":
                ended(message.id);
                if (message.id === runAtOnceCsv) {
                    const csv = $("comparison-csv");
                    csv.textContent = message.text;
                    csv.dataset.status = message.text === "" ? "failed" : "published";
                    csv.hidden = false;
                } else if (message.text !== "") {
                    saveBlob(new Blob([message.text], { type: "text/csv" }), "comparison.csv");
                }
                break;
            case "levelCsv":
                ended(message.id);
                saveBlob(message.blob, "u_at_t_" + consoleNumber(message.time) + ".csv");
                break;
            case "cancelled":
                ended(message.id);
                if (message.id === state.awaited) state.awaited = null;
                runWaited();
                if (message.id === runAtOnceCsv) runAtOnceCancelled();
                break;
            case "failed":
                ended(message.id);
                if (message.id === state.awaited) state.awaited = null;
                runWaited();
                $("run-fault").textContent = message.message;
                if (message.id === runAtOnceCsv) publishRefusal(message.message);
                break;
            }
        };
        let drawRequested = false;
        function requestDraw() {
            if (drawRequested) return;
            drawRequested = true;
            requestAnimationFrame(() => {
                drawRequested = false;
                drawSnapshot();
            });
        }
        // A link with run=1 that the page refuses publishes no table: the
        // element says so, for a script that reads it.
        function publishRefusal(text) {
            if (!state.runAtOnce) return;
            const csv = $("comparison-csv");
            csv.dataset.status = "refused";
            csv.textContent = text;
            csv.hidden = false;
        }

        // Wiring.
        $("controls").addEventListener("submit", (event) => event.preventDefault());
        // The slider's moves, which come faster than a frame, are taken once
        // a frame.
        let slid = false;
        $("courant-slider").addEventListener("input", () => {
            $("courant").value = $("courant-slider").value;
            if (slid) return;
            slid = true;
            requestAnimationFrame(() => {
                slid = false;
                experimentChanged();
            });
        });
        $("courant-slider").addEventListener("pointerdown", holdSlider);
        for (const type of ["pointerup", "pointercancel"]) window.addEventListener(type, releaseSlider);
        $("courant-slider").addEventListener("change", releaseSlider);
        $("courant").addEventListener("input", () => {
            moveSlider($("courant").value);
            experimentChanged();
        });
        // Every option's control is the element of its name.
        for (const { name } of options) {
            if (name === "schemes" || name === "courant") continue;
            $(name).addEventListener($(name).tagName === "SELECT" ? "change" : "input", experimentChanged);
        }
        $("expression").addEventListener("input", experimentChanged);
        schemeList.addEventListener("change", (event) => {
            const name = event.target.value;
            chosenOrder = chosenOrder.filter((chosen) => chosen !== name);
            if (event.target.checked) chosenOrder.push(name);
            experimentChanged();
        });
        $("play").addEventListener("click", togglePlay);
        document.addEventListener("keydown", (event) => {
            const target = event.target;
            const typing = target.tagName === "TEXTAREA" || target.tagName === "SELECT"
                || (target.tagName === "INPUT" && target.type === "text");
            if ((event.key === "p" || event.key === "P") && !typing && !event.ctrlKey && !event.metaKey && !event.altKey) {
                event.preventDefault();
                togglePlay();
            }
        });
        $("step").addEventListener("click", () => {
            stopPlaying();
            const count = readStepsPerFrame();
            if (count !== null && state.snapshot) gotoLevel(state.snapshot.level + count);
        });
        $("step-back").addEventListener("click", () => {
            stopPlaying();
            const count = readStepsPerFrame();
            if (count !== null && state.snapshot) gotoLevel(Math.max(0, state.snapshot.level - count));
        });
        // Every setting at its default, as the page opens with no link.
        $("defaults").addEventListener("click", () => {
            window.location.href = window.location.pathname;
        });
        $("steps-per-frame").addEventListener("input", () => {
            readStepsPerFrame();
            scheduleUrl();
        });
        $("next-output").addEventListener("click", () => {
            stopPlaying();
            const next = state.snapshot && state.run.outputLevels.find((n) => n > state.snapshot.level);
            if (next !== undefined) gotoLevel(next);
        });
        $("reset").addEventListener("click", () => {
            stopPlaying();
            gotoLevel(0);
        });
        $("time-scrubber").addEventListener("input", () => {
            stopPlaying();
            gotoLevel(Number($("time-scrubber").value));
        });
        $("cancel").addEventListener("click", () => {
            stopPlaying();
            if (downloadWorker) send(downloadWorker, { type: "cancel" });
            state.cancelId = send(runWorker, { type: "cancel" });
            // The worker answers with the level where the march stopped; until
            // it is on screen the page is not done with the Cancel.
            state.stopAwaited = state.run ? state.cancelId : null;
            state.awaited = null;
            for (const id of jobs.keys()) ended(id);
            runAtOnceCancelled();
        });
        // A link's run=1 whose run is cancelled, or whose experiment is
        // changed before its table is out, publishes none.
        function runAtOnceCancelled() {
            const csv = $("comparison-csv");
            if (!state.runAtOnce || csv.dataset.status !== "running") return;
            csv.dataset.status = "cancelled";
            csv.textContent = "The run to T was cancelled: no table.";
            csv.hidden = false;
        }
        // What is saved is of the experiment on screen, a waiting one included.
        $("download").addEventListener("click", () => {
            if (!state.settings) return;
            startJob(downloader(), { type: "csv", settings: state.settings }, "Running to T for comparison.csv");
        });
        $("save-level-csv").addEventListener("click", () => {
            if (runWaiting) startRun(true);
            startJob(runWorker, { type: "levelCsv" }, "Writing u(x)");
        });
        $("save-png").addEventListener("click", savePng);
        for (const id of ["view-overlay", "view-panels"])
            $(id).addEventListener("change", () => {
                state.view = $("view-panels").checked ? "panels" : "overlay";
                showView();
            });
        $("log-scale").addEventListener("change", () => {
            state.log = $("log-scale").checked;
            if (state.runSettings && state.run) {
                buildPlots();
                requestDraw();
            }
            scheduleUrl();
        });
        function showView() {
            $("solution-plot").hidden = state.view !== "overlay";
            $("panels").hidden = state.view !== "panels";
            if (state.runSettings && state.run) {
                buildPlots();
                requestDraw();
            }
            scheduleUrl();
        }
        // The plots follow the window.
        let laidOut = "";
        new ResizeObserver(() => {
            const size = $("lab").clientWidth + "x" + window.innerHeight;
            if (size === laidOut) return;
            laidOut = size;
            if (plots.overlay) plots.overlay.setSize({ width: widthOf($("solution-plot")), height: plotHeight() });
            for (const panel of plots.panels) panel.plot.setSize({ width: widthOf(panel.holder), height: 180 });
            for (const [plot, element] of [[plots.error, "error-plot"], [plots.errorTime, "error-time-plot"],
                [plots.growth, "growth-plot"], [plots.phase, "phase-plot"]])
                if (plot) plot.setSize({ width: widthOf($(element)), height: 260 });
        }).observe($("lab"));

        const { settings, page, notice, refused } = readLink();
        if (notice) {
            $("refused").textContent = notice;
            $("refused").hidden = false;
        }
        state.runAtOnce = new URLSearchParams(window.location.search).get("run") === "1";
        if (state.runAtOnce) $("comparison-csv").dataset.status = "running";
        if (page.stepsPerFrame !== undefined) $("steps-per-frame").value = String(page.stepsPerFrame);
        if (page.view === "panels") $("view-panels").checked = true;
        state.view = page.view || "overlay";
        state.log = page.scale === "log";
        $("log-scale").checked = state.log;
        $("solution-plot").hidden = state.view !== "overlay";
        $("panels").hidden = state.view !== "panels";
        showExperiment(settings);
        $("loading").hidden = true;
        $("lab").hidden = false;
        // A link with run=1 opens at T, or at its t; any other opens
        // moving, half way to T, where the schemes have drawn apart, unless
        // the march there would keep the first view waiting.
        state.intendedTime = page.time !== undefined ? page.time : state.runAtOnce ? lab.experimentGrid(settings).endTime
            : openingTime(settings);
        if (!refused) showExperimentNote(settings);
        if (refused) {
            publishRefusal(notice);
            state.runAtOnce = false;
        }
        experimentChanged();
        firstRunId = state.runId;
        document.body.dataset.ready = "true";

        // What the plots show, for a script or a test that drives the page.
        window.advectLab = {
            lab,
            solutionData: () => ({ time: state.snapshot ? state.snapshot.time : null,
                level: state.snapshot ? state.snapshot.level : null,
                data: plots.overlay ? plots.overlay.data.map((series) => Array.from(series || [])) : [] }),
            growthData: () => growthShown.map((curve) => ({ name: curve.name, values: Array.from(curve.growth) })),
            seriesColours: () => (plots.overlay ? plots.overlay.series.slice(1) : []).map((series) => ({
                label: series.label, stroke: typeof series.stroke === "function" ? series.stroke(plots.overlay, 0)
                    : series.stroke, dash: Array.from(series.dash || []) })),
            // Whether the page waits for its workers or has yet to draw what they sent.
            busy: () => state.awaited !== null || state.stopAwaited !== null || jobs.size > 0 || drawRequested || slid || runWaiting
                || secondaryTimer !== null,
            // How many runs (one per change of the experiment) have been drawn.
            runsDrawn: () => runsDrawn,
            plots,
        };
    }

    advectLabModule()().then(start, (error) => {
        $("loading").textContent = "The lab could not be loaded: " + error;
    });
})();
