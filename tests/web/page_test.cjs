// page_test.cjs SCENARIO: the page opened from disk in headless Chromium, as
// a user opens it, driven by puppeteer-core with clicks, keys and real drags.
// PAGE_DIR holds the built page, ADVECT_LAB the native command line to
// compare with, CHROMIUM the browser, EXPERIMENTS the guide's page of experiments
// whose examples the page offers, WORK_DIR a scratch directory. Exits 0 on success, 1 with the
// reason.
"use strict";

const puppeteer = require("puppeteer-core");
const { spawnSync } = require("child_process");
const fs = require("fs");
const path = require("path");

const pageFile = path.join(process.env.PAGE_DIR, "advect_lab.html");
const workDir = process.env.WORK_DIR;
const desktop = { width: 1280, height: 800 };
const phone = { width: 390, height: 844, isMobile: true, hasTouch: true, deviceScaleFactor: 1 };

function fail(message) {
    throw new Error(message);
}

function check(condition, message) {
    if (!condition) fail(message);
}

const pause = (milliseconds) => new Promise((resolve) => setTimeout(resolve, milliseconds));

async function launch() {
    return puppeteer.launch({
        executablePath: process.env.CHROMIUM,
        headless: true,
        // Root has no user namespace for the sandbox; the container's
        // /dev/shm is small. Neither touches file access.
        args: [...(process.getuid() === 0 ? ["--no-sandbox"] : []), "--disable-dev-shm-usage"],
    });
}

// The page opened cold from disk with a query, as a link opens it.
async function openPage(query, { viewport = desktop, beforeLoad = null, browser = null } = {}) {
    browser = browser || await launch();
    const page = await browser.newPage();
    const problems = [];
    page.on("console", (message) => {
        if (message.type() === "error" || message.type() === "warning") problems.push("console: " + message.text());
    });
    page.on("pageerror", (error) => problems.push("page error: " + error.message));
    page.on("requestfailed", (request) => problems.push("failed request: " + request.url()));
    page.on("request", (request) => {
        if (!request.url().startsWith("file://") && !request.url().startsWith("blob:")
            && !request.url().startsWith("data:"))
            problems.push("request off the disk: " + request.url());
    });
    await page.setViewport(viewport);
    if (beforeLoad) await page.evaluateOnNewDocument(beforeLoad);
    await page.goto("file://" + pageFile + (query ? "?" + query : ""), { waitUntil: "load" });
    await page.waitForSelector("body[data-ready=true]", { timeout: 30000 });
    return { browser, page, problems };
}

// Until the page has drawn its run and waits for nothing.
async function settled(page, timeout = 60000) {
    await page.waitForFunction(() => window.advectLab.solutionData().level !== null && !window.advectLab.busy(),
        { timeout, polling: 50 });
}

// A PNG's pixels as the browser decodes it: {width, height, pixels}, RGBA
// rows from the top.
async function pixelsOf(page, png) {
    const { width, height, data } = await page.evaluate(async (text) => {
        const image = new Image();
        image.src = "data:image/png;base64," + text;
        await image.decode();
        const canvas = document.createElement("canvas");
        canvas.width = image.width;
        canvas.height = image.height;
        const context = canvas.getContext("2d");
        context.drawImage(image, 0, 0);
        const pixels = context.getImageData(0, 0, image.width, image.height).data;
        let binary = "";
        for (let i = 0; i < pixels.length; i += 0x8000) binary += String.fromCharCode(...pixels.subarray(i, i + 0x8000));
        return { width: image.width, height: image.height, data: btoa(binary) };
    }, Buffer.from(png).toString("base64"));
    return { width, height, pixels: new Uint8Array(Buffer.from(data, "base64")) };
}

// Until the analysis has found every linear scheme's stable range.
async function rangesFound(page) {
    await page.waitForFunction(() => !Array.from(document.querySelectorAll("#scheme-list .range"))
        .some((range) => range.textContent === "…"), { timeout: 60000 });
}

// What #comparison-csv holds once a link's run=1 is through.
async function published(page, timeout = 120000) {
    await page.waitForFunction(() => {
        const status = document.getElementById("comparison-csv").dataset.status;
        return status && status !== "running";
    }, { timeout, polling: 100 });
    return page.$eval("#comparison-csv", (element) => ({ status: element.dataset.status, text: element.textContent }));
}

// Downloads of the page land in a directory of their own.
async function downloadsOf(page) {
    const directory = fs.mkdtempSync(path.join(workDir, "download-"));
    const session = await page.createCDPSession();
    await session.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: directory });
    return directory;
}
async function downloaded(directory, name, timeout = 60000) {
    const file = path.join(directory, name);
    for (let waited = 0; waited < timeout && !fs.existsSync(file); waited += 100) await pause(100);
    return fs.existsSync(file) ? fs.readFileSync(file) : null;
}

// advect_lab compare with the same options: its comparison.csv, its data
// files, its console and its standard error.
function nativeCompare(options) {
    const dir = fs.mkdtempSync(path.join(workDir, "compare-"));
    const args = ["compare", "--results-dir", dir];
    for (const [name, value] of Object.entries(options)) args.push("--" + name, String(value));
    const run = spawnSync(process.env.ADVECT_LAB, args, { encoding: "utf8" });
    const read = (file) => (run.status === 0 ? fs.readFileSync(path.join(dir, file), "utf8") : null);
    return { status: run.status, stdout: run.stdout, stderr: run.stderr, csv: read("comparison.csv"), read };
}
// The catalogue's scheme names in its order, as advect_lab lists them where a
// scheme is unknown.
function catalogueNames() {
    const message = nativeMessage(nativeCompare({ schemes: "nonesuch" }));
    return message.slice(message.indexOf("the schemes are ") + "the schemes are ".length).split(", ");
}

// The ends of the schemes' stable ranges at the default integrator, as
// advect_lab stability states them, each once, in increasing order, without
// the 0 of a scheme stable at no c.
function stableRangeEnds() {
    const dir = fs.mkdtempSync(path.join(workDir, "stability-"));
    spawnSync(process.env.ADVECT_LAB, ["stability", "--results-dir", dir], { encoding: "utf8" });
    // A quoted cell (a verdict) holds commas of its own.
    const rows = fs.readFileSync(path.join(dir, "stability.csv"), "utf8").trim().split("\n")
        .map((line) => line.replace(/"[^"]*"/g, "verdict").split(","));
    const column = rows[0].indexOf("stable_courant_max");
    const ends = rows.slice(1).map((cells) => Number(cells[column])).filter((end) => end > 0);
    return [...new Set(ends)].sort((a, b) => a - b);
}

// The last line advect_lab writes to standard error, as a message.
function nativeMessage(native) {
    return native.stderr.trim().split("\n").pop().replace(/^advect_lab: /, "").replace(/; try --help$/, "");
}

// The double next to x towards +inf (up) or -inf.
function nextDouble(x, up) {
    if (x === 0) return up ? Number.MIN_VALUE : -Number.MIN_VALUE;
    const bits = new BigInt64Array(new Float64Array([x]).buffer);
    bits[0] += (x > 0) === up ? 1n : -1n;
    return new Float64Array(bits.buffer)[0];
}

// At each finite end of a stated range ("low <= V <= high", "low < V <= high"
// or "V > low"): the end, taken where included, and the values beside it,
// taken inside and refused outside, each as a typed text.
function probesOf(statement, whole) {
    const words = statement.split(" ");
    const ends = words.length === 3 ? [[Number(words[2]), words[1] === ">=", -1]]
        : [[Number(words[0]), words[1] === "<=", -1], [Number(words[4]), words[3] === "<=", +1]];
    const probes = [];
    for (const [end, included, outward] of ends) {
        const inside = whole ? end - outward : nextDouble(end, outward < 0);
        const outside = whole ? end + outward : nextDouble(end, outward > 0);
        for (const [value, taken] of [[end, included], [inside, true], [outside, false]])
            probes.push({ text: String(value), whole, taken });
    }
    return probes;
}

function queryOf(options) {
    return new URLSearchParams(Object.entries(options).map(([name, value]) => [name, String(value)])).toString();
}

// A real drag of a range input's thumb from its value to another.
async function dragSlider(page, selector, to, { steps = 40, pauseEach = 0 } = {}) {
    const slider = await page.$(selector);
    const box = await slider.boundingBox();
    const { min, max, value } = await slider.evaluate((element) => ({ min: Number(element.min), max: Number(element.max),
        value: Number(element.value) }));
    // The thumb's centre travels the track less its own width.
    const thumb = 16;
    const at = (v) => box.x + thumb / 2 + ((v - min) / (max - min)) * (box.width - thumb);
    const y = box.y + box.height / 2;
    await page.mouse.move(at(value), y);
    await page.mouse.down();
    for (let i = 1; i <= steps; ++i) {
        await page.mouse.move(at(value + ((to - value) * i) / steps), y);
        if (pauseEach) await pause(pauseEach);
    }
    await page.mouse.up();
}

const shown = (page) => page.evaluate(() => ({
    c: document.getElementById("courant").value,
    points: document.getElementById("points").value,
    steps: document.getElementById("steps-per-frame").value,
    checked: Array.from(document.querySelectorAll("#scheme-list input:checked")).map((box) => box.value),
    notice: document.getElementById("refused").hidden ? "" : document.getElementById("refused").textContent,
    time: document.getElementById("time").textContent,
    note: document.getElementById("run-note").textContent,
    endNote: document.getElementById("end-time-note").textContent,
    url: window.location.search,
    rows: Array.from(document.querySelectorAll("#measures tbody tr"), (row) => Array.from(row.cells, (cell) => cell.textContent)),
    warnings: Array.from(document.querySelectorAll("#warnings li"), (item) => item.textContent),
    fault: document.getElementById("experiment-fault").textContent,
}));

const scenarios = {
    // Loads from disk with no notice and nothing on the console, and every
    // control can be named by a screen reader and reached from the keyboard.
    "opens-labelled": async () => {
        const { browser, page, problems } = await openPage("");
        await settled(page);
        const unlabelled = await page.$$eval("input, select, button, textarea", (controls) => controls
            .filter((control) => {
                const text = control.tagName === "BUTTON" ? control.textContent.trim() : "";
                const labels = control.labels ? Array.from(control.labels).map((l) => l.textContent.trim()) : [];
                return !text && !labels.some((label) => label) && !control.getAttribute("aria-label");
            })
            .map((control) => control.outerHTML.slice(0, 80)));
        const unreachable = await page.$$eval("input, select, button", (controls) =>
            controls.filter((control) => control.tabIndex < 0).map((control) => control.id));
        const state = await shown(page);
        await browser.close();
        check(state.notice === "", "the page without a link's experiment says: " + state.notice);
        check(problems.length === 0, "the page reported: " + problems.join("; "));
        check(unlabelled.length === 0, "controls without a label: " + unlabelled.join(", "));
        check(unreachable.length === 0, "controls out of the tab order: " + unreachable.join(", "));
        const catalogue = catalogueNames();
        for (const name of state.checked) check(catalogue.includes(name), "a checkbox for " + name + " that the lab lacks");
        check(state.checked.length === catalogue.length && state.rows.length === catalogue.length,
            "a plain open runs " + state.rows.length + " schemes with " + state.checked.length + " ticked, not all "
            + catalogue.length);
    },

    // Links where only the link differs: what the page opens with, the
    // notice it gives, and with run=1 what it publishes, against advect_lab.
    "links": async () => {
        const long = "x".repeat(40000);
        const rows = [
            // A link without schemes= runs every scheme with its other values.
            { query: "courant=1&points=1000&run=1", c: "1", points: "1000", schemes: catalogueNames().length,
                csv: { courant: 1, points: 1000 } },
            // The link's order of schemes is the table's.
            { query: "schemes=lax-wendroff,upwind&run=1", csv: { schemes: "lax-wendroff,upwind" },
                url: { schemes: "lax-wendroff,upwind" } },
            // A scheme named twice is run once, in its first place, as the
            // command line drops the repeat.
            { query: "schemes=upwind,lax-wendroff,upwind&run=1", csv: { schemes: "upwind,lax-wendroff" },
                url: { schemes: "upwind,lax-wendroff" } },
            // A number the library reads, which no number field holds.
            { query: "schemes=upwind&courant=%2B.5&until=0.5&run=1", c: "+.5", csv: { schemes: "upwind", courant: "+.5",
                until: 0.5 } },
            // Each diverges at the time the command line gives.
            { query: "schemes=maccormack,lax-friedrichs,ftcs&courant=1.5&points=1000&until=3&run=1",
                csv: { schemes: "maccormack,lax-friedrichs,ftcs", courant: 1.5, points: 1000, until: 3 }, diverged: true },
            // Steps per frame and the time shown come back.
            // t = 0.5 is 62.5 steps of 0.008, and the nearest level is 63.
            { query: "schemes=upwind&steps-per-frame=50&t=0.5", steps: "50", time: "t = 0.504" },
            // T is 133 steps of 0.0075, 0.9974999999999999, which the page shows
            // as 0.9975: a link of the T shown opens at the end.
            { query: "schemes=upwind&courant=0.75&points=100&t=0.9975", time: "t = 0.9975" },
            // Refused: no table, and the element says why, in advect_lab's words.
            { query: "schemes=upwind&points=abc&run=1", refused: { points: "abc" } },
            { query: "c=0.5&J=400&foo=bar", notice: ["c: no such setting (perhaps courant)",
                "J: no such setting (perhaps points)", "foo: no such setting;"] },
            { query: "courant=0.5&courant=0.9&run=1", notice: ["courant: given more than once"], published: "refused" },
            // A t past the end opens at the end: T rounded to whole steps
            // of 0.012 is 0.996, short of the t = 1 asked for.
            { query: "schemes=upwind&t=2", notice: ["t=2 is past the run's end, T = 1: the page opened at the end"],
                time: "t = 1" },
            { query: "schemes=ftcs,lax-wendroff&courant=1.2&t=1", c: "1.2", time: "t = 0.996",
                notice: ["t=1 is past the run's end, T = 0.996: the page opened at the end"] },
            // One value refused, named, and the rest of the link kept.
            { query: "schemes=upwind,minmod&courant=1.2x&points=400&t=0.5", c: "0.8", points: "400", time: "t = 0.5",
                notice: ["courant=1.2x was refused", "courant is its default, 0.8"], url: { schemes: "upwind,minmod" } },
            { query: "schemes=upwind&profile=" + long, notice: ["profile=xxxx", "(40000 characters)"], shorterThan: 600 },
        ];
        for (const row of rows) {
            const label = row.query.slice(0, 100);
            const { browser, page, problems } = await openPage(row.query);
            const csv = row.query.includes("run=1") ? await published(page) : null;
            await settled(page);
            // The URL follows the controls a moment after they take the link:
            // wait on the values the row expects there, however long it takes.
            if (row.url)
                await page.waitForFunction((expected) => {
                    const query = new URLSearchParams(window.location.search);
                    return Object.entries(expected).every(([name, value]) => query.get(name) === value);
                }, { timeout: 60000, polling: 50 }, row.url).catch(() => {});
            const state = await shown(page);
            await browser.close();
            check(problems.length === 0, label + ": the page reported: " + problems.join("; "));
            const refused = row.refused || row.notice;
            check(refused ? state.notice !== "" : state.notice === "", label + ": the notice reads " + JSON.stringify(state.notice));
            if (row.c) check(state.c === row.c, label + ": c shows " + state.c);
            if (row.points) check(state.points === row.points, label + ": J shows " + state.points);
            if (row.schemes) check(state.rows.length === row.schemes, label + ": " + state.rows.length + " schemes run");
            if (row.steps) check(state.steps === row.steps, label + ": steps per frame shows " + state.steps);
            if (row.time) check(state.time === row.time, label + ": the page shows " + state.time);
            for (const [name, value] of Object.entries(row.url || {}))
                check(new URLSearchParams(state.url).get(name) === value, label + ": the URL holds " + state.url);
            for (const text of row.notice || []) check(state.notice.includes(text), label + ": the notice lacks " + text
                + ": " + state.notice.slice(0, 300));
            if (row.shorterThan) check(state.notice.length < row.shorterThan, label + ": a notice of " + state.notice.length
                + " characters");
            if (row.refused) {
                const [name, value] = Object.entries(row.refused)[0];
                const native = nativeCompare({ schemes: "upwind", [name]: value });
                check(native.status === 2, label + ": advect_lab took --" + name + " " + value);
                check(state.notice.includes(name + "=" + value + " was refused (" + nativeMessage(native) + ")"),
                    label + ": the notice reads " + state.notice + ", advect_lab " + nativeMessage(native));
                check(csv.status === "refused" && csv.text === state.notice,
                    label + ": #comparison-csv is " + csv.status + ": " + csv.text.slice(0, 200));
            }
            if (row.published) check(csv.status === row.published, label + ": #comparison-csv is " + csv.status);
            if (row.csv) {
                const native = nativeCompare(row.csv);
                check(native.status === 0, label + ": advect_lab compare failed: " + native.stderr);
                check(csv.status === "published" && csv.text === native.csv, label + ": the page's CSV ("
                    + csv.status + ") differs from advect_lab's:\n" + csv.text.slice(0, 300) + "\n---\n" + native.csv.slice(0, 300));
                if (row.diverged) {
                    const lines = native.stdout.split("\n").filter((line) => line.includes(" diverged at t = "));
                    check(lines.length === 3, label + ": advect_lab reports " + lines.length + " divergences");
                    for (const line of lines) {
                        const title = line.slice(0, line.indexOf(" diverged"));
                        const status = line.slice(title.length + 1, line.indexOf(":"));
                        const pageRow = state.rows.find((cells) => cells[0] === title);
                        check(pageRow && pageRow[1] === status, label + ": " + title + " reads "
                            + (pageRow && pageRow[1]) + " on the page, " + status + " on the command line");
                    }
                }
            }
        }
    },

    // Nothing typed into a link or a field is run or rendered as markup: it
    // comes back as text.
    "markup-as-text": async () => {
        const markup = "<img src=x onerror=\"window.ran=1\"><b id=bold>b</b>";
        const { browser, page, problems } = await openPage("schemes=upwind&profile=" + encodeURIComponent(markup) + "&run=1");
        const csv = await published(page);
        await page.select("#profile", "expression");
        await page.click("#expression", { clickCount: 3 });
        await page.type("#expression", markup);
        const state = await page.evaluate(() => ({
            ran: window.ran === 1, elements: document.querySelectorAll("#bold, img").length,
            notice: document.getElementById("refused").textContent,
            message: document.getElementById("expression-message").textContent,
        }));
        await browser.close();
        check(problems.length === 0, "the page reported: " + problems.join("; "));
        check(!state.ran && state.elements === 0, "markup from the link or the field became part of the page");
        check(state.notice.includes(markup) && csv.text.includes(markup), "the notice does not show the link's text as typed");
        check(state.message.includes(markup), "the field's message does not show the text as typed: " + state.message);
    },

    // The slider, moved from the keyboard to c = 0.8 with FTCS chosen, brings
    // advect_lab's warning and an |G| curve above 1.
    "slider-warning": async () => {
        const { browser, page, problems } = await openPage("schemes=ftcs,upwind&courant=0.5");
        await settled(page);
        await page.focus("#courant-slider");
        for (let i = 0; i < 30; ++i) await page.keyboard.press("ArrowRight");
        await page.waitForFunction(() => window.advectLab.growthData().length === 2
            && Math.max(...window.advectLab.growthData()[0].values) > 1.2, { timeout: 20000 });
        await settled(page);
        // The URL follows a moment after the last change.
        await page.waitForFunction(() => new URLSearchParams(window.location.search).get("courant") === "0.8",
            { timeout: 5000 }).catch(() => {});
        const state = await shown(page);
        const growth = await page.evaluate(() => window.advectLab.growthData());
        await browser.close();
        check(problems.length === 0, "the page reported: " + problems.join("; "));
        check(state.c === "0.8", "the c field shows " + state.c + " after the slider moved to 0.8");
        const expected = nativeCompare({ schemes: "ftcs", courant: 0.8, points: 20, until: 0.1, outputs: 1 }).stderr
            .split("\n").find((line) => line.startsWith("advect_lab: warning: ftcs"))?.slice("advect_lab: ".length);
        check(expected, "advect_lab gave no warning for ftcs at c = 0.8");
        check(state.warnings[0] === expected, "the page warns " + JSON.stringify(state.warnings) + ", advect_lab " + expected);
        const ftcs = growth.find((curve) => curve.name === "ftcs");
        const upwind = growth.find((curve) => curve.name === "upwind");
        check(ftcs && Math.max(...ftcs.values) > 1.28 && Math.max(...ftcs.values) < 1.281,
            "FTCS's |G| curve does not peak at sqrt(1 + c^2) = 1.2806");
        check(upwind && Math.max(...upwind.values) <= 1 + 1e-12, "upwind's |G| curve rises above 1 at c = 0.8");
        check(new URLSearchParams(state.url).get("courant") === "0.8", "the URL does not hold c = 0.8");
    },

    // A real drag of c: the run is marched again to the time on screen for
    // each c on the way, and |G| is redrawn in the chart that was there.
    "drag-courant": async () => {
        const { browser, page, problems } = await openPage("schemes=ftcs,upwind,lax-wendroff&t=0.5");
        await settled(page);
        const before = await page.evaluate(() => {
            window.growthChart = window.advectLab.plots.growth;
            window.timesShown = [];
            new MutationObserver(() => window.timesShown.push(document.getElementById("time").textContent))
                .observe(document.getElementById("time"), { childList: true, characterData: true, subtree: true });
            return window.advectLab.runsDrawn();
        });
        await dragSlider(page, "#courant-slider", 0.5, { steps: 30, pauseEach: 30 });
        await settled(page);
        await page.waitForFunction(() => Math.abs(Math.max(...window.advectLab.growthData()[0].values)
            - Math.sqrt(1 + Number(document.getElementById("courant").value) ** 2)) < 1e-9, { timeout: 20000 });
        const state = await shown(page);
        const after = await page.evaluate(() => ({ runs: window.advectLab.runsDrawn(), times: window.timesShown,
            sameChart: window.growthChart === window.advectLab.plots.growth }));
        await browser.close();
        check(problems.length === 0, "the page reported: " + problems.join("; "));
        const c = Number(state.c);
        check(Math.abs(c - 0.5) < 0.03, "the drag left c at " + state.c);
        check(after.runs - before >= 5, "only " + (after.runs - before) + " runs drawn during the drag");
        // t = 0.5 is N = 0.5 / (c / 100) steps, rounded: within half a step.
        const time = Number(state.time.replace("t = ", ""));
        check(Math.abs(time - 0.5) <= c / 200 + 1e-9, "after the drag the page shows " + state.time + ", not t = 0.5");
        check(after.times.every((text) => Math.abs(Number(text.replace("t = ", "")) - 0.5) < 0.011),
            "during the drag the page showed " + JSON.stringify(after.times.slice(0, 20)));
        check(after.sameChart, "the |G| chart was built again as c moved");
    },

    // Play runs the animation, from the button and the P key: the time
    // moves on and so do the curves.
    "plays": async () => {
        const { browser, page, problems } = await openPage("schemes=upwind,lax-wendroff,minmod&points=1000&t=0");
        await settled(page);
        const before = await page.evaluate(() => window.advectLab.solutionData());
        await page.click("#play");
        // Played for ten steps at least, however long a busy machine takes.
        await page.waitForFunction(() => window.advectLab.solutionData().level >= 10, { timeout: 60000, polling: 50 })
            .catch(() => {});
        await page.click("#play");
        await settled(page);
        const after = await page.evaluate(() => window.advectLab.solutionData());
        const label = await page.$eval("#play", (button) => button.textContent);
        await page.focus("#courant-slider");
        await page.keyboard.press("p");
        const playing = await page.$eval("#play", (button) => button.textContent);
        await page.waitForFunction((level) => window.advectLab.solutionData().level > level,
            { timeout: 60000, polling: 50 }, after.level).catch(() => {});
        await page.keyboard.press("p");
        await settled(page);
        const keyed = await page.evaluate(() => window.advectLab.solutionData());
        await browser.close();
        check(problems.length === 0, "the page reported: " + problems.join("; "));
        check(before.time === 0 && after.time > 0, "the time went from " + before.time + " to " + after.time);
        check(after.level >= 10, "only " + after.level + " steps of play");
        for (let series = 2; series < before.data.length; ++series)
            check(before.data[series].some((u, j) => u !== after.data[series][j]), "curve " + series + " did not move");
        check(label === "Play" && playing === "Pause", "the button read " + label + " and then " + playing);
        check(keyed.level > after.level, "the P key did not play: level " + after.level + " to " + keyed.level);
    },

    // Step with the most steps an int holds, pressed twice, ends at level N,
    // and the table then reads as advect_lab compare's last rows: its
    // columns, its cells and its divergence time.
    "step-past-T": async () => {
        const options = { schemes: "ftcs,upwind", courant: 1, points: 20, until: 150 };
        const { browser, page, problems } = await openPage(queryOf(options));
        await settled(page);
        await page.click("#steps-per-frame", { clickCount: 3 });
        await page.type("#steps-per-frame", "2147483647");
        await page.click("#step");
        await settled(page);
        await page.click("#step");
        await settled(page);
        const state = await shown(page);
        const head = await page.$$eval("#measures thead th", (cells) => cells.map((cell) => cell.textContent));
        await browser.close();
        check(problems.length === 0, "the page reported: " + problems.join("; "));
        check(state.note.startsWith("level 3000 of 3000 "), "the page shows " + JSON.stringify(state.note));
        const native = nativeCompare(options);
        check(native.status === 0, "advect_lab compare failed: " + native.stderr);
        // The console's columns are apart by two spaces or more; the page has
        // no t column, its time being above the table.
        const lines = native.stdout.split("\n");
        const cellsOf = (line) => line.trim().split(/\s{2,}/);
        const nativeHead = cellsOf(lines.find((line) => line.startsWith("scheme ")));
        check(JSON.stringify(head) === JSON.stringify(nativeHead.filter((title) => title !== "t")),
            "the page's columns are " + JSON.stringify(head) + ", advect_lab's " + JSON.stringify(nativeHead));
        const last = (title) => cellsOf(lines.filter((line) => line.startsWith(title + " ")).at(-1));
        const upwind = last("upwind");
        check(JSON.stringify(state.rows[1]) === JSON.stringify(["upwind", "bounded", ...upwind.slice(3)]),
            "upwind's row reads " + JSON.stringify(state.rows[1]) + ", advect_lab's " + JSON.stringify(upwind));
        const diverged = lines.find((line) => line.startsWith("FTCS diverged at t = "));
        check(diverged && state.rows[0][1] === diverged.slice("FTCS ".length, diverged.indexOf(":")),
            "FTCS's status reads " + JSON.stringify(state.rows[0][1]) + ", advect_lab says " + JSON.stringify(diverged));
        check(state.rows[0].slice(2).every((cell) => cell === ""), "FTCS's diverged row has cells " + state.rows[0]);
    },

    // Work too long to wait for shows its share done and time left with a
    // Cancel button, while the controls answer; Cancel and a new change to
    // the experiment stop it: the work after it is done at once, where the
    // dropped work would take minutes. T = 10^6 is 1.25 * 10^8 steps.
    "long-work": async () => {
        const { browser, page, problems } = await openPage("schemes=upwind&until=1000000&run=1");
        await page.waitForSelector("#progress:not([hidden])", { timeout: 20000 });
        // The page answers while the worker marches: the click takes effect
        // with the work still under way.
        await page.click("#log-scale");
        const answered = await page.evaluate(() => ({ checked: document.getElementById("log-scale").checked,
            working: !document.getElementById("progress").hidden }));
        await page.waitForFunction(() => / % done, about .+ left$/.test(document.getElementById("progress-text").textContent),
            { timeout: 20000 });
        const text = await page.$eval("#progress-text", (element) => element.textContent);
        await page.click("#cancel");
        const csv = await published(page);
        await settled(page);
        const stopped = await shown(page);
        await pause(1500);
        const still = await shown(page);

        // A Step to T = 100 at J = 10^5, 1.25 * 10^12 point updates, dropped
        // for the experiment typed in while it marches.
        await page.goto("file://" + pageFile + "?schemes=upwind&points=100000&until=100&steps-per-frame=2147483647",
            { waitUntil: "load" });
        await page.waitForSelector("body[data-ready=true]");
        await settled(page);
        await page.click("#step");
        await page.waitForSelector("#progress:not([hidden])", { timeout: 20000 });
        await page.click("#points", { clickCount: 3 });
        await page.type("#points", "200");
        await settled(page);
        const changed = await shown(page);
        const progressHidden = await page.$eval("#progress", (element) => element.hidden);

        // Download CSV of 2 * 10^6 steps at J = 10^5, cancelled: a Step
        // after it is made at once, and no file is saved.
        await page.goto("file://" + pageFile + "?schemes=upwind&points=100000&courant=0.05", { waitUntil: "load" });
        await page.waitForSelector("body[data-ready=true]");
        await settled(page);
        const downloads = await downloadsOf(page);
        await page.click("#download");
        await page.waitForSelector("#progress:not([hidden])", { timeout: 20000 });
        await page.click("#cancel");
        await page.click("#step");
        await settled(page);
        const stepped = await shown(page);
        const files = fs.readdirSync(downloads);
        await browser.close();
        check(problems.length === 0, "the page reported: " + problems.join("; "));
        check(answered.checked && answered.working, "the log scale did not answer while the run went on");
        check(/^\d+ % done, about \d+ (s|min|h) left$/.test(text), "the progress reads " + JSON.stringify(text));
        check(csv.status === "cancelled", "after Cancel #comparison-csv is " + csv.status);
        check(/^level \d+ of 125000000 /.test(stopped.note) && !stopped.note.startsWith("level 0 ") && still.note === stopped.note,
            "after Cancel the page shows " + stopped.note + ", and then " + still.note);
        check(changed.note === "level 25000 of 25000 (T = 100, Δt = 0.004)" && progressHidden,
            "after J changed the page shows " + changed.note + (progressHidden ? "" : " with the old work's progress"));
        check(stepped.note.startsWith("level 1 of 2000000 "), "the Step after a cancelled Download CSV shows " + stepped.note);
        check(files.length === 0, "a cancelled Download CSV saved " + files.join(", "));
    },

    // A profile that does not parse gives the command line's message beside
    // the field, and nothing can run; so does a typed c, shown as typed.
    "bad-expression": async () => {
        const { browser, page, problems } = await openPage("schemes=upwind");
        await settled(page);
        const text = "exp(-100*(x-0.3)^)";
        await page.select("#profile", "expression");
        await page.type("#expression", text);
        const state = await page.evaluate(() => ({
            message: document.getElementById("expression-message").textContent,
            disabled: ["play", "step", "download"].map((id) => document.getElementById(id).disabled),
            time: document.getElementById("time").textContent,
        }));
        await page.click("#play").catch(() => {});
        await pause(300);
        const time = await page.$eval("#time", (element) => element.textContent);
        await page.select("#profile", "sine");
        await page.click("#courant", { clickCount: 3 });
        await page.type("#courant", "abc");
        const typed = await page.$eval("#experiment-fault", (element) => element.textContent);
        await browser.close();
        check(problems.length === 0, "the page reported: " + problems.join("; "));
        const native = nativeCompare({ schemes: "upwind", profile: text });
        check(native.status === 2, "advect_lab took the bad expression");
        check(nativeMessage(native) === state.message,
            "the page says " + JSON.stringify(state.message) + ", advect_lab " + JSON.stringify(nativeMessage(native)));
        check(/position|at /.test(state.message), "the message gives no position: " + state.message);
        check(state.disabled.every((disabled) => disabled), "a run can still be started");
        check(time === state.time, "the time moved from " + state.time + " to " + time);
        const courant = nativeCompare({ schemes: "upwind", courant: "abc" });
        check(typed === nativeMessage(courant), "typing abc into c says " + JSON.stringify(typed) + ", advect_lab "
            + JSON.stringify(nativeMessage(courant)));
    },

    // &run=1 puts the table of the run to T in #comparison-csv, and Download
    // CSV saves it: the bytes of advect_lab compare's comparison.csv.
    "same-csv": async () => {
        const experiments = [
            {},
            { schemes: "upwind,lax-wendroff,minmod,van-leer,mpdata", courant: 0.5, points: 200, profile: "sine",
                until: 0.5, outputs: 5, "mpdata-passes": 3 },
            { schemes: "ftcs,leapfrog,rhombus,beam-warming,superbee", courant: 0.9, points: 150,
                profile: "exp(-100*(x-0.3)^2)*(1+cos(6*pi*x))", boundary: "inflow", until: 0.6, speed: 2 },
        ];
        for (const options of experiments) {
            const { browser, page, problems } = await openPage(queryOf(options) + "&run=1");
            const csv = await published(page);
            await settled(page);
            const downloads = await downloadsOf(page);
            await page.click("#download");
            const saved = await downloaded(downloads, "comparison.csv");
            await browser.close();
            const label = JSON.stringify(options);
            check(saved !== null && saved.toString("utf8") === csv.text, label + ": Download CSV saved "
                + (saved === null ? "nothing" : "other bytes than the run's table"));
            check(problems.length === 0, label + ": the page reported: " + problems.join("; "));
            const native = nativeCompare(options);
            check(native.status === 0, label + ": advect_lab compare failed: " + native.stderr);
            check(csv.status === "published" && csv.text === native.csv, label + ": the page's CSV differs from advect_lab's:\n"
                + csv.text.slice(0, 400) + "\n---\n" + native.csv.slice(0, 400));
        }
    },

    // A browser whose WebAssembly has no SIMD (here one that refuses every
    // SIMD instruction when it validates a module) loads the module built
    // without it, which has no SIMD instruction, and runs to advect_lab's
    // bytes.
    "without-simd": async () => {
        const options = { schemes: "upwind,lax-wendroff,superbee,weno5", points: 300, profile: "wave-packet",
            until: 0.3 };
        const { browser, page, problems } = await openPage(queryOf(options) + "&run=1", {
            beforeLoad: () => {
                const validate = WebAssembly.validate;
                WebAssembly.validate = (bytes) => !new Uint8Array(bytes).includes(0xfd) && validate(bytes);
            },
        });
        const csv = await published(page);
        const modules = await page.evaluate(() => Array.from(document.scripts, (script) => script.src)
            .filter((source) => source.includes("advect_lab_wasm")).map((source) => source.split("/").pop()));
        await browser.close();
        check(modules.join() === "advect_lab_wasm_no_simd.js", "the page loaded " + modules.join() + " without SIMD");
        check(problems.length === 0, "the page reported: " + problems.join("; "));
        // Its WebAssembly, read back as text by binaryen's wasm-dis (which
        // emscripten brings), names no SIMD type or instruction.
        const module = fs.readFileSync(path.join(process.env.PAGE_DIR, "advect_lab_wasm_no_simd.js"), "utf8");
        const wasm = path.join(workDir, "no_simd.wasm");
        fs.writeFileSync(wasm, Buffer.from(module.match(/data:application\/octet-stream;base64,([A-Za-z0-9+/=]+)/)[1],
            "base64"));
        const text = spawnSync("wasm-dis", [wasm], { encoding: "utf8", maxBuffer: 1 << 30 });
        check(text.status === 0, "wasm-dis could not read the build without SIMD: " + text.stderr);
        check(!/v128|[fi](8x16|16x8|32x4|64x2)\./.test(text.stdout), "the build without SIMD has SIMD instructions");
        const native = nativeCompare(options);
        check(native.status === 0, "advect_lab compare failed: " + native.stderr);
        check(csv.text === native.csv, "the page's CSV without SIMD differs from advect_lab's:\n" + csv.text.slice(0, 400));
    },

    // A link's experiment comes back in the controls and in the URL the page
    // shows; a bad value opens the defaults and says, in the command line's
    // words, which it refused.
    "round-trip": async () => {
        const options = { schemes: "upwind,lax-wendroff", courant: 0.45, points: 250, profile: "wave-packet",
            boundary: "inflow", until: 0.7, outputs: 3, speed: 1.5, "mpdata-passes": 3, "measured-levels": 20 };
        const fields = ["courant", "points", "profile", "boundary", "until", "outputs", "speed", "mpdata-passes",
            "measured-levels"];
        const { browser, page, problems } = await openPage(queryOf(options));
        await settled(page);
        const values = await page.evaluate((ids) => Object.fromEntries(ids.map((id) => [id, document.getElementById(id).value])),
            fields);
        const state = await shown(page);
        await browser.close();
        check(problems.length === 0, "the page reported: " + problems.join("; "));
        check(state.notice === "", "the page refused a good link: " + state.notice);
        check(state.checked.join(",") === options.schemes, "the schemes chosen are " + state.checked.join(","));
        for (const name of fields) check(values[name] === String(options[name]), name + " shows " + values[name]);
        const url = new URLSearchParams(state.url);
        for (const [name, value] of Object.entries(options))
            check(url.get(name) === String(value), "the URL holds " + name + "=" + url.get(name));

        const bad = await openPage("schemes=upwind&courant=0.5x&points=300");
        await settled(bad.page);
        const refused = await shown(bad.page);
        await bad.browser.close();
        check(refused.notice.includes("courant=0.5x") && refused.notice.includes("its default"),
            "the bad link's notice reads " + JSON.stringify(refused.notice));
        check(refused.c === "0.8" && refused.points === "300", "the bad link did not keep its J = 300 with c's default: "
            + JSON.stringify(refused));
        for (const [name, value] of [["points", " 10"], ["boundary", "open"], ["mpdata-passes", "5"]]) {
            const link = await openPage("schemes=upwind&" + new URLSearchParams([[name, value]]).toString());
            const notice = await link.page.$eval("#refused", (element) => element.textContent);
            await link.browser.close();
            const native = nativeCompare({ schemes: "upwind", [name]: value });
            check(native.status === 2, "advect_lab took --" + name + " '" + value + "'");
            check(notice.includes(name + "=" + value + " was refused (" + nativeMessage(native) + ")"),
                "the page says " + JSON.stringify(notice) + ", advect_lab " + JSON.stringify(nativeMessage(native)));
        }
        // A run the command line can make but the page's memory cannot hold.
        const large = await openPage("schemes=upwind,weno5&points=100000000");
        const notice = await large.page.$eval("#refused", (element) => element.textContent);
        await large.browser.close();
        // The need is past the page's 1024 MB (a figure that wraps to 0 in a
        // 32-bit sum once the estimate saturates is no answer).
        const need = /points=100000000 was refused \(--points: the run needs (more than )?(\d+) MB of memory, more than the page's 1024 MB/
            .exec(notice);
        check(need !== null && Number(need[2]) > 1024, "the page's notice for J = 10^8 reads " + JSON.stringify(notice));
    },

    // Each number option of the page's table at both ends of its range, as
    // the Python module's test states them: the end and the value beside it
    // on either side, taken, or refused with advect_lab's words for it.
    "option-ends": async () => {
        const stated = JSON.parse(fs.readFileSync(path.join(__dirname, "..", "python", "option_ranges.json"), "utf8"));
        const { browser, page, problems } = await openPage("schemes=upwind");
        await settled(page);
        const table = await page.evaluate(() => window.advectLab.lab.optionTable());
        const probes = [];
        for (const option of table.filter((entry) => entry.takesNumber)) {
            const statement = stated[option.name.replace(/-/g, "_")];
            check(typeof statement === "string", "no range is stated for --" + option.name);
            for (const probe of probesOf(statement, option.whole)) probes.push({ name: option.name, statement, ...probe });
        }
        check(probes.some((probe) => probe.name === "courant"), "the page's table has no --courant");
        const faults = await page.evaluate((all) => all.map(({ name, text }) =>
            window.advectLab.lab.experimentFault({ schemes: "upwind", [name]: text })), probes);
        await browser.close();
        check(problems.length === 0, "the page reported: " + problems.join("; "));
        probes.forEach(({ name, statement, text, whole, taken }, i) => {
            const fault = faults[i];
            const refusal = "--" + name + ": '" + text + "' is not a " + (whole ? "whole " : "") + "number with " + statement;
            if (taken)
                check(fault === null || !fault.message.includes("' is not a"),
                    "the page refused --" + name + " " + text + ": " + JSON.stringify(fault));
            else
                check(fault !== null && fault.message === refusal,
                    "the page gave --" + name + " " + text + " " + JSON.stringify(fault) + ", not '" + refusal + "'");
        });
    },

    // What a teacher looks at: a curve that leaves the plot is marked at its
    // edge with its value in the legend, which hides and shows a curve from
    // the keyboard; the log scale brings it back; the panels give each
    // scheme its own plot; the warning says it grew; the errors are u - exact
    // and the largest error at the measured levels.
    "off-the-plot": async () => {
        const { browser, page, problems } = await openPage("schemes=ftcs,upwind&points=200&t=0.5");
        await settled(page);
        // The error plots are drawn once they are scrolled to.
        await page.$eval("#error-time-plot", (element) => element.scrollIntoView());
        await pause(200);
        await settled(page);
        const marked = await page.evaluate(() => ({
            legend: Array.from(document.querySelectorAll("#legend button"), (button) => button.textContent),
            plot: window.advectLab.solutionData(),
            y: [window.advectLab.plots.overlay.scales.y.min, window.advectLab.plots.overlay.scales.y.max],
            errorTime: window.advectLab.plots.errorTime.data.map((series) => Array.from(series)),
        }));
        const state = await shown(page);
        // The legend from the keyboard: Tab onto FTCS's button, then Space.
        await page.focus('#legend button[data-curve="upwind"]');
        await page.keyboard.down("Shift");
        await page.keyboard.press("Tab");
        await page.keyboard.up("Shift");
        await page.keyboard.press("Space");
        const hidden = await page.evaluate(() => ({
            pressed: document.querySelector('#legend button[data-curve="ftcs"]').getAttribute("aria-pressed"),
            shown: window.advectLab.plots.overlay.series[2].show,
        }));
        await page.keyboard.press("Space");
        await page.click("#log-scale");
        await settled(page);
        await page.waitForFunction(() => window.advectLab.plots.overlay && window.advectLab.plots.overlay.scales.y.distr === 4);
        const logged = await page.evaluate(() => ({
            y: [window.advectLab.plots.overlay.scales.y.min, window.advectLab.plots.overlay.scales.y.max],
            off: document.querySelector('#legend button[data-curve="ftcs"] .off-plot').textContent,
        }));
        await page.click("#view-panels");
        await settled(page);
        const panels = await page.$$eval("#panels h3", (titles) => titles.map((title) => title.textContent));
        await browser.close();
        check(problems.length === 0, "the page reported: " + problems.join("; "));
        const ftcs = state.rows[0];
        const largest = ftcs[columnOf("largest u")];
        const smallest = ftcs[columnOf("smallest u")];
        check(marked.legend[1] === "FTCS ↑ " + largest + " ↓ " + smallest, "FTCS's legend reads " + marked.legend[1]
            + " with its largest u " + largest);
        check(marked.legend[2] === "upwind", "upwind, on the plot, reads " + marked.legend[2]);
        check(state.warnings.some((text) => text.startsWith("FTCS has grown past four times the profile's range")),
            "no warning that FTCS grew: " + JSON.stringify(state.warnings));
        check(Number(largest) > marked.y[1], "FTCS's largest value " + largest + " is on the plot up to " + marked.y[1]);
        check(hidden.pressed === "false" && hidden.shown === false, "Space on FTCS's legend did not hide its curve");
        check(logged.y[1] >= Number(largest) && logged.y[0] <= Number(smallest) && logged.off === "",
            "on the log scale the plot spans " + logged.y + ", FTCS reaches " + largest);
        check(JSON.stringify(panels) === JSON.stringify(["FTCS growing", "upwind "]), "the panels are " + JSON.stringify(panels));
        // The last measured level's largest error, at most t = 0.5, is no
        // more than the largest error now, and FTCS's grows by at least
        // 1.28^(steps between its first and last measured levels) / growth
        // of a single mode's start: at least doubling every few steps.
        const [times, ftcsErrors] = marked.errorTime;
        check(times.length >= 2 && times.at(-1) <= 0.5 + 1e-12, "the error curve's levels run to " + times.at(-1));
        const measuredLast = ftcsErrors.at(-1);
        check(measuredLast <= Number(ftcs[columnOf("largest error")]) * 1.000001, "FTCS's error curve ends at "
            + measuredLast + " above the table's " + ftcs[columnOf("largest error")]);
        check(ftcsErrors.at(-1) > 1e6 * ftcsErrors[1], "FTCS's largest error does not grow on the error plot");
    },

    // The controls a teacher steps with: the next output time, the time
    // scrubber from the keyboard, u(x) at the time shown as CSV (the command
    // line's profile data at that output time, to the byte) and Save as PNG.
    "time-controls": async () => {
        const options = { schemes: "upwind,lax-wendroff", points: 50, profile: "square" };
        const { browser, page, problems } = await openPage(queryOf(options) + "&t=0");
        await settled(page);
        const downloads = await downloadsOf(page);
        await page.click("#next-output");
        await settled(page);
        const next = await shown(page);
        await page.click("#save-level-csv");
        const csv = await downloaded(downloads, "u_at_t_0.256.csv");
        await page.click("#save-png");
        const png = await downloaded(downloads, "u_at_t_0.256.png");
        await page.focus("#time-scrubber");
        await page.keyboard.press("End");
        await settled(page);
        const end = await shown(page);
        await page.keyboard.press("Home");
        await settled(page);
        const home = await shown(page);
        await browser.close();
        check(problems.length === 0, "the page reported: " + problems.join("; "));
        // N = 1 / (0.8 / 50) = 62.5, which rounds to 63 steps of 0.016; the
        // first output is round(63 / 4) = 16, at t = 0.256.
        check(next.note.startsWith("level 16 of 63 "), "the next output time is " + next.note);
        check(end.note.startsWith("level 63 of 63 ") && home.note.startsWith("level 0 of 63 "),
            "End and Home on the time scrubber gave " + end.note + " and " + home.note);
        check(next.endNote === "note: T = 1 is not a whole number of steps of dt = 0.016; the run ends at T = 1.008 (63 steps)",
            "the end time's note reads " + JSON.stringify(next.endNote));
        const native = nativeCompare(options);
        check(native.stderr.includes("advect_lab: " + next.endNote), "advect_lab's note is not the page's: " + native.stderr);
        // advect_lab's profiles at the output time: x, u and the exact value
        // per point, the same numbers in the same text.
        const block = (file) => native.read(file).split("# t = ")[2].split("\n").slice(1).filter((line) => line !== "")
            .slice(0, 50);
        const upwind = block("data/upwind_profiles.csv");
        const laxWendroff = block("data/lax-wendroff_profiles.csv");
        const rows = csv ? csv.toString("utf8").trim().split("\n") : [];
        check(rows[0] === "x,exact,upwind,lax-wendroff" && rows.length === 51, "the CSV's header is " + rows[0]
            + " with " + rows.length + " lines");
        rows.slice(1).forEach((row, j) => {
            const [x, exact, u, v] = row.split(",");
            const [nx, nu, nexact] = upwind[j].split(",");
            check(x === nx && exact === nexact && u === nu && v === laxWendroff[j].split(",")[1],
                "row " + j + " of the CSV reads " + row + ", advect_lab's " + upwind[j] + " and " + laxWendroff[j]);
        });
        check(png && png.subarray(1, 4).toString() === "PNG" && png.length > 5000, "Save as PNG saved no picture");
    },

    // Beside each scheme its stable range of c: from the stability diagram
    // for a linear one (the textbook ranges: none for FTCS, c < 1 for
    // leapfrog, whose G has a double root at c = 1, c <= 2 for
    // Beam-Warming), the library's stated range for a nonlinear one, whose
    // warning comes as advect_lab's at a c beyond it.
    "stable-ranges": async () => {
        const { browser, page, problems } = await openPage("schemes=minmod,upwind&courant=1.5");
        await rangesFound(page);
        await settled(page);
        const ranges = await page.$$eval("#scheme-list .range", (list) => Object.fromEntries(
            list.map((range) => [range.id.replace("range-", ""), range.textContent])));
        const marks = await page.$$eval("#scheme-list .warning-mark", (list) => Object.fromEntries(
            list.map((mark) => [mark.id.replace("unstable-", ""), mark.textContent])));
        const live = await page.$eval("#warnings", (list) => list.getAttribute("aria-live"));
        const state = await shown(page);
        // WENO5's stated range is its time integrator's.
        await page.select("#time-integrator", "rk4");
        const rk4 = await page.$eval("#range-weno5", (range) => range.textContent);
        await browser.close();
        check(rk4 === "0 < c ≤ 1.4, as stated" && ranges.weno5 === "0 < c ≤ 1, as stated",
            "WENO5's range reads " + ranges.weno5 + " and with RK4 " + rk4);
        check(problems.length === 0, "the page reported: " + problems.join("; "));
        const expected = { ftcs: "stable for no c", leapfrog: "0 < c < 1", upwind: "0 < c ≤ 1", "beam-warming": "0 < c ≤ 2",
            "lax-wendroff": "0 < c ≤ 1", minmod: "0 < c ≤ 1, as stated", mpdata: "0 < c ≤ 1, as stated" };
        for (const [name, range] of Object.entries(expected))
            check(ranges[name] === range, name + "'s range reads " + ranges[name] + ", not " + range);
        check(marks.minmod === "beyond its stated c" && marks.upwind === "unstable at this c" && marks.mc === "beyond its stated c",
            "the marks beside the schemes at c = 1.5 read " + JSON.stringify(marks));
        const native = nativeCompare({ schemes: "minmod,upwind", courant: 1.5, until: 0.06 });
        const nativeWarnings = native.stderr.split("\n").filter((line) => line.startsWith("advect_lab: warning: "))
            .map((line) => line.slice("advect_lab: ".length));
        check(nativeWarnings.length === 2 && nativeWarnings.every((warning) => state.warnings.includes(warning)),
            "the page warns " + JSON.stringify(state.warnings) + ", advect_lab " + JSON.stringify(nativeWarnings));
        check(live === "polite", "the warnings are not announced");
    },

    // The layout at a desktop's and a phone's size: the plot and the c
    // slider on screen together, nothing wider than the window but the
    // table in its own box, the plots following the window; no scheme
    // ticked leaves no curve or row of the last run.
    "layout": async () => {
        const browser = await launch();
        const results = {};
        for (const [name, viewport] of [["desktop", desktop], ["phone", phone]]) {
            const { page, problems } = await openPage("", { viewport, browser });
            await settled(page);
            await page.waitForSelector("#solution-plot canvas", { timeout: 20000 });
            results[name] = await page.evaluate(() => {
                const box = (id) => {
                    const rectangle = document.getElementById(id).getBoundingClientRect();
                    return { top: rectangle.top, bottom: rectangle.bottom };
                };
                const table = document.querySelector(".table-box");
                const labels = Array.from(document.querySelectorAll("#scheme-list label"), (label) => label.getBoundingClientRect());
                return {
                    width: document.documentElement.scrollWidth, window: window.innerWidth, height: window.innerHeight,
                    plot: box("solution-plot"), slider: box("courant-slider"),
                    tableScrolls: table.scrollWidth > table.clientWidth,
                    labelsInside: labels.every((label) => label.right <= window.innerWidth),
                    canvas: document.querySelector("#solution-plot canvas").getBoundingClientRect().width,
                };
            });
            results[name].problems = problems;
            if (name === "phone") {
                // Each change waited on until the page has drawn it, however
                // long a busy machine takes; the checks below say what is
                // wrong where it never does.
                const narrow = results.phone.canvas;
                await page.setViewport({ width: 700, height: 844 });
                await page.waitForFunction((width) => {
                    const canvas = document.querySelector("#solution-plot canvas");
                    return canvas !== null && canvas.getBoundingClientRect().width !== width;
                }, { timeout: 60000, polling: 50 }, narrow).catch(() => {});
                results.resized = await page.evaluate(() => document.querySelector("#solution-plot canvas")
                    .getBoundingClientRect().width);
                for (const box of await page.$$("#scheme-list input:checked")) await box.click();
                await page.waitForFunction(() => document.getElementById("experiment-fault").textContent !== ""
                    && document.querySelectorAll("#solution-plot canvas, #panels canvas, #error-plot canvas").length === 0,
                { timeout: 60000, polling: 50 }).catch(() => {});
                results.none = await page.evaluate(() => ({
                    canvases: document.querySelectorAll("#solution-plot canvas, #panels canvas, #error-plot canvas").length,
                    rows: document.querySelectorAll("#measures tbody tr").length,
                    legend: document.querySelectorAll("#legend li").length,
                    fault: document.getElementById("experiment-fault").textContent,
                    disabled: document.getElementById("play").disabled,
                }));
            }
            await page.close();
        }
        await browser.close();
        for (const name of ["desktop", "phone"]) {
            const r = results[name];
            check(r.problems.length === 0, name + ": the page reported: " + r.problems.join("; "));
            check(r.width <= r.window, name + ": the page is " + r.width + " px wide in a window of " + r.window);
            check(r.plot.top >= 0 && r.slider.bottom <= r.height && r.plot.top < r.slider.top,
                name + ": the plot (from y = " + r.plot.top + ") and the slider (to y = " + r.slider.bottom + ") are not both on a screen "
                + r.height + " high");
            check(r.labelsInside, name + ": a scheme's label runs past the window's edge");
            check(r.canvas <= r.window, name + ": the plot is " + r.canvas + " px wide");
        }
        check(results.phone.tableScrolls, "on a phone the table does not scroll in its box");
        check(results.resized > results.phone.canvas + 200, "the plot stayed " + results.resized + " px wide in a wider window");
        check(results.none.canvases === 0 && results.none.rows === 0 && results.none.legend === 0 && results.none.disabled
            && results.none.fault !== "", "with no scheme ticked the page keeps " + JSON.stringify(results.none));
    },

    // Nothing moves under the pointer or the finger: dragging c across
    // every scheme's edge, by the mouse at a desktop's size and by a finger
    // at a phone's, brings a line of warning each into a box of one height,
    // and the slider stays where it is held; the track marks the chosen
    // schemes' stability edges where the thumb crosses them, and reaches past
    // the farthest, Beam-Warming's c = 2.
    "fixed-under-pointer": async () => {
        const ends = stableRangeEnds();
        const browser = await launch();
        for (const [name, viewport, from, to] of [["desktop", desktop, 0.9, 1.1], ["phone", phone, 0.7, 1.2]]) {
            const { page, problems } = await openPage("courant=" + from + "&t=0.5", { viewport, browser });
            await rangesFound(page);
            await settled(page);
            const slider = await page.$("#courant-slider");
            const box = await slider.boundingBox();
            const { min, max } = await slider.evaluate((element) => ({ min: Number(element.min), max: Number(element.max) }));
            const at = (v) => box.x + 8 + ((v - min) / (max - min)) * (box.width - 16);
            const y = box.y + box.height / 2;
            const edges = await page.$$eval("#courant-marks .edge", (marks) => marks.map((mark) => {
                const rectangle = mark.getBoundingClientRect();
                return { edge: Number(mark.dataset.edge), x: (rectangle.left + rectangle.right) / 2 };
            }));
            const tops = [];
            const topOf = () => page.$eval("#courant-slider", (element) => element.getBoundingClientRect().top);
            const notices = () => page.$eval("#notices", (element) => element.getBoundingClientRect().height);
            const heightBefore = await notices();
            if (name === "desktop") {
                await page.mouse.move(at(from), y);
                await page.mouse.down();
            } else {
                await page.touchscreen.touchStart(at(from), y);
            }
            for (let i = 1; i <= 20; ++i) {
                const x = at(from + ((to - from) * i) / 20);
                if (name === "desktop") await page.mouse.move(x, y);
                else await page.touchscreen.touchMove(x, y);
                await pause(40);
                tops.push(await topOf());
            }
            await settled(page);
            tops.push(await topOf());
            if (name === "desktop") await page.mouse.up();
            else await page.touchscreen.touchEnd();
            const state = await shown(page);
            const after = { height: await notices(), bottom: (await slider.boundingBox()).y + box.height };
            await page.close();
            check(problems.length === 0, name + ": the page reported: " + problems.join("; "));
            check(Math.abs(Number(state.c) - to) < 0.03, name + ": the drag left c at " + state.c);
            check(state.warnings.length >= 10, name + ": only " + state.warnings.length + " warnings at c = " + state.c);
            check(tops.every((top) => Math.abs(top - box.y) < 1), name + ": the held slider moved from y = " + box.y
                + " to " + JSON.stringify(tops));
            check(after.height === heightBefore, name + ": the warnings' box grew from " + heightBefore + " to " + after.height);
            check(after.bottom <= viewport.height, name + ": the slider ends at y = " + after.bottom);
            // Every scheme: an edge at each end of a stable range (1, and
            // Beam-Warming's 2), each where the thumb's centre is at that c,
            // and the track reaching past the farthest.
            check(JSON.stringify(edges.map((mark) => mark.edge)) === JSON.stringify(ends),
                name + ": the track marks " + JSON.stringify(edges) + ", not the stable ranges' ends " + JSON.stringify(ends));
            for (const mark of edges)
                check(Math.abs(mark.x - at(mark.edge)) < 2, name + ": the mark of c = " + mark.edge + " is at x = " + mark.x
                    + ", the thumb there at " + at(mark.edge));
            check(max > ends[ends.length - 1], name + ": the track ends at c = " + max);
        }
        // Beam-Warming alone: its edge marked, and a drag to the track's end
        // takes c past it, with advect_lab's warning.
        const { page, problems } = await openPage("schemes=beam-warming,upwind&courant=1.5", { browser });
        await rangesFound(page);
        await settled(page);
        const max = await page.$eval("#courant-slider", (element) => Number(element.max));
        await dragSlider(page, "#courant-slider", max, { steps: 20 });
        await settled(page);
        const state = await shown(page);
        const edges = await page.$$eval("#courant-marks .edge", (marks) => marks.map((mark) => mark.textContent));
        // Upwind alone: the track is the shortest, with upwind's edge alone.
        await page.click("#scheme-beam-warming");
        await settled(page);
        const upwind = await page.evaluate(() => ({ max: Number(document.getElementById("courant-slider").max),
            edges: Array.from(document.querySelectorAll("#courant-marks .edge"), (mark) => mark.textContent) }));
        await browser.close();
        check(problems.length === 0, "the page reported: " + problems.join("; "));
        check(Number(state.c) > 2, "a drag to the track's end left c at " + state.c);
        const expected = nativeCompare({ schemes: "beam-warming", courant: state.c, until: 0.05, outputs: 1 }).stderr.split("\n")
            .find((line) => line.startsWith("advect_lab: warning: beam-warming"))?.slice("advect_lab: ".length);
        check(expected && state.warnings.includes(expected), "past c = 2 the page warns " + JSON.stringify(state.warnings)
            + ", advect_lab " + expected);
        check(JSON.stringify(edges) === '["1","2"]', "Beam-Warming and upwind's track marks " + JSON.stringify(edges));
        check(upwind.max === 2 && JSON.stringify(upwind.edges) === '["1"]', "upwind alone has the track " + JSON.stringify(upwind));
    },

    // The page opens moving: with no t, half way to T, where the schemes
    // have drawn apart and a drag of c changes every curve; an experiment to
    // try opens at the time of its point, with its explanation above the
    // plot and on the screen, at a desktop's size and a phone's.
    "opens-moving": async () => {
        const browser = await launch();
        for (const [name, viewport] of [["desktop", desktop], ["phone", phone]]) {
            const { page, problems } = await openPage("", { viewport, browser });
            await settled(page);
            const before = await page.evaluate(() => window.advectLab.solutionData());
            if (name === "desktop") await dragSlider(page, "#courant-slider", 0.3, { steps: 20 });
            else {
                const box = await (await page.$("#courant-slider")).boundingBox();
                const { min, max, value } = await page.$eval("#courant-slider", (element) => ({ min: Number(element.min),
                    max: Number(element.max), value: Number(element.value) }));
                const at = (v) => box.x + 8 + ((v - min) / (max - min)) * (box.width - 16);
                await page.touchscreen.touchStart(at(value), box.y + box.height / 2);
                for (let i = 1; i <= 20; ++i) await page.touchscreen.touchMove(at(value + ((0.3 - value) * i) / 20), box.y + box.height / 2);
                await page.touchscreen.touchEnd();
            }
            await settled(page);
            const after = await page.evaluate(() => window.advectLab.solutionData());
            const state = await shown(page);
            // A click on the experiments' second link: leapfrog's ripples
            // after one period, at t = 1.
            await page.$eval("#experiments", (element) => element.scrollIntoView());
            await Promise.all([page.waitForNavigation({ waitUntil: "load" }), page.click("#experiments li:nth-child(2) a")]);
            await page.waitForSelector("body[data-ready=true]");
            await settled(page);
            const opened = await shown(page);
            const note = await page.evaluate(() => {
                const element = document.getElementById("experiment-note");
                const rectangle = element.getBoundingClientRect();
                return { hidden: element.hidden, text: element.textContent, top: rectangle.top, bottom: rectangle.bottom,
                    plot: document.getElementById("solution-plot").getBoundingClientRect().top, scrolled: window.scrollY };
            });
            await page.close();
            check(problems.length === 0, name + ": the page reported: " + problems.join("; "));
            check(before.time >= 0.25 && before.time <= 0.75, name + ": the page opens at t = " + before.time);
            // Every curve (x, exact, then the schemes) set apart from the exact
            // solution's, and moved by the drag.
            const apart = ({ data }) => data.slice(2).filter((u) => u.some((value, i) => value === null
                || Math.abs(value - data[1][i]) > 0.02)).length;
            check(apart(before) === before.data.length - 2, name + ": only " + apart(before) + " of "
                + (before.data.length - 2) + " curves stand apart from the exact solution at the opening");
            const moved = after.data.slice(2).filter((u, k) => JSON.stringify(u) !== JSON.stringify(before.data[k + 2])).length;
            check(Math.abs(Number(state.c) - 0.3) < 0.03 && moved === before.data.length - 2,
                name + ": dragging c to " + state.c + " moved " + moved + " curves");
            check(opened.time === "t = 1" && opened.rows.length === 1 && opened.rows[0][0] === "leapfrog",
                name + ": the experiment opened at " + opened.time + " with " + JSON.stringify(opened.rows));
            check(!note.hidden && note.text.includes("−0.39 to 1.28 after one period"),
                name + ": the experiment's note reads " + JSON.stringify(note));
            check(note.scrolled === 0 && note.top >= 0 && note.bottom <= viewport.height && note.bottom <= note.plot,
                name + ": the experiment's note is not above the plot on the screen: " + JSON.stringify(note));
        }
        await browser.close();
    },

    // Every curve seen and told apart: each line at least 3:1 on the white
    // background, no two of one colour and dash, each legend's sample dashed
    // as its curve, a legend under every plot, FTCS's error marked where it
    // leaves u - exact; and Save as PNG with its title wrapped to the figure
    // and its legend's lines dashed, at a desktop's size and a phone's.
    "lines-apart": async () => {
        const browser = await launch();
        const luminance = (hex) => {
            const [r, g, b] = [1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16) / 255)
                .map((v) => (v <= 0.04045 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4));
            return 0.2126 * r + 0.7152 * g + 0.0722 * b;
        };
        for (const [name, viewport] of [["desktop", desktop], ["phone", phone]]) {
            const { page, problems } = await openPage("t=0.5", { viewport, browser });
            await settled(page);
            const series = await page.evaluate(() => window.advectLab.seriesColours());
            // The error plots are drawn once they are seen.
            await page.$eval("#error-plot", (element) => element.scrollIntoView());
            await page.waitForFunction(() => Array.from(document.querySelectorAll("#error-plot .plot-legend li"))
                .some((item) => item.textContent.includes("↑")), { timeout: 10000 }).catch(() => {});
            const swatches = await page.$$eval("#legend button", (buttons) => buttons.map((button) => ({
                curve: button.dataset.curve, dash: button.querySelector("svg line").getAttribute("stroke-dasharray") })));
            const legends = await page.evaluate(() => Object.fromEntries(["error-plot", "error-time-plot", "growth-plot",
                "phase-plot"].map((id) => [id, Array.from(document.querySelectorAll("#" + id + " .plot-legend li"),
                (item) => item.textContent)])));
            const ftcsError = legends["error-plot"].find((text) => text.startsWith("FTCS"));
            const downloads = await downloadsOf(page);
            await page.click("#save-png");
            const time = (await shown(page)).time.replace("t = ", "");
            const png = await downloaded(downloads, "u_at_t_" + time + ".png");
            check(png, name + ": Save as PNG saved no u_at_t_" + time + ".png");
            // Rows of the figure's head with dark text, and the legend's
            // leapfrog line (the third, dashed): its run of colour and gaps.
            const plotHeight = await page.evaluate(() => window.advectLab.plots.overlay.ctx.canvas.height);
            const figure = await (async (image, ratio) => {
                const pixels = image.pixels;
                const at = (x, y) => Array.from(pixels.subarray(4 * (y * image.width + x), 4 * (y * image.width + x) + 3));
                const textRows = [];
                for (let y = 0; y < 80 * ratio; ++y)
                    if (Array.from({ length: image.width }, (_, x) => at(x, y)).some((rgb) => rgb.every((v) => v < 80)))
                        textRows.push(y);
                // The legend's lines (the exact one and one a scheme) start
                // 14 px below the plot, 18 px apart, with 8 px below the last.
                const head = image.height - plotHeight - ((catalogueNames().length + 1) * 18 + 8) * ratio;
                const y = Math.round(head + plotHeight + (14 + 2 * 18 - 4.5) * ratio);
                const run = Array.from({ length: 28 * ratio }, (_, k) => at(8 * ratio + k, y));
                const white = run.filter((rgb) => rgb.every((v) => v > 240)).length;
                return { width: image.width, textRows, head, white, run: run.length };
            })(await pixelsOf(page, png), viewport.deviceScaleFactor || 1);
            await page.close();
            check(problems.length === 0, name + ": the page reported: " + problems.join("; "));
            for (const line of series.slice(1)) {
                const contrast = 1.05 / (luminance(line.stroke) + 0.05);
                check(contrast >= 3, name + ": " + line.label + "'s " + line.stroke + " is " + contrast.toFixed(2) + ":1 on white");
            }
            const looks = series.map((line) => line.stroke + " " + line.dash.join(","));
            check(new Set(looks).size === looks.length, name + ": two curves share a line: " + JSON.stringify(looks));
            check(new Set(series.map((line) => line.dash.join(","))).size >= 3, name + ": fewer than three dashes");
            swatches.forEach((swatch, k) => {
                const dash = series[k].dash.length ? series[k].dash.join(" ") : "none";
                check(swatch.dash === dash, name + ": " + swatch.curve + "'s legend is dashed " + swatch.dash + ", its curve " + dash);
            });
            for (const [id, items] of Object.entries(legends))
                check(items.length >= (id === "error-plot" || id === "error-time-plot" ? 15 : 9),
                    name + ": the legend of " + id + " holds " + JSON.stringify(items));
            check(ftcsError && /↑ \S+ ↓ \S+/.test(ftcsError), name + ": FTCS's error leaves u − exact unmarked: "
                + JSON.stringify(ftcsError));
            // Title lines 18 px apart: at least two on either screen.
            const spans = figure.textRows.filter((y, k) => k === 0 || y - figure.textRows[k - 1] > 2);
            check(spans.length >= 2 && figure.head >= 46, name + ": the figure's title is " + spans.length
                + " line(s) in a head of " + figure.head + " px");
            check(figure.white >= 4 && figure.white <= figure.run - 4, name + ": leapfrog's line in the figure's legend has "
                + figure.white + " of " + figure.run + " pixels white: not dashed");
        }
        await browser.close();
    },

    // Every action done or refused with words: Step and the next output
    // time disabled until the first run is on screen, a Download CSV kept
    // across a change of J and giving the table of the experiment it was
    // pressed for, and an empty own expression refused with a message and
    // every button that marches disabled, at a desktop's size and a phone's.
    "every-action-answered": async () => {
        const browser = await launch();
        for (const [name, viewport] of [["desktop", desktop], ["phone", phone]]) {
            const options = { schemes: "upwind", points: 100000, until: 0.02, outputs: 2 };
            const { page, problems } = await openPage(queryOf(options) + "&t=0.02", { viewport, browser });
            const early = await page.evaluate(() => ({ level: window.advectLab.solutionData().level,
                disabled: ["step", "next-output", "play", "download"].map((id) => document.getElementById(id).disabled) }));
            await settled(page);
            const ready = await page.evaluate(() => ["step", "play", "download"].map((id) => document.getElementById(id).disabled));
            // Download CSV of J = 10^5 to T, with J changed while it runs.
            const downloads = await downloadsOf(page);
            await page.click("#download");
            await page.click("#points", { clickCount: 3 });
            await page.type("#points", "200");
            const csv = await downloaded(downloads, "comparison.csv", 120000);
            await settled(page);
            const changed = await shown(page);
            // An own expression left empty.
            await page.select("#profile", "expression");
            await page.click("#expression", { clickCount: 3 });
            await page.keyboard.press("Backspace");
            await pause(200);
            const empty = await page.evaluate(() => ({
                message: document.getElementById("expression-message").textContent,
                disabled: ["play", "step", "next-output", "reset", "download", "time-scrubber"]
                    .map((id) => document.getElementById(id).disabled) }));
            await page.close();
            check(problems.length === 0, name + ": the page reported: " + problems.join("; "));
            check(early.level !== null || early.disabled.every((disabled) => disabled),
                name + ": before the first run Step, the next output time, Play and Download read disabled "
                + JSON.stringify(early.disabled));
            check(ready.every((disabled) => !disabled), name + ": with the run on screen the buttons read disabled "
                + JSON.stringify(ready));
            const native = nativeCompare(options);
            check(csv !== null && csv.toString() === native.csv, name + ": the Download CSV pressed before J changed "
                + (csv === null ? "saved nothing" : "differs from advect_lab's"));
            check(changed.points === "200" && changed.note.startsWith("level "), name + ": after J changed the page shows "
                + JSON.stringify(changed));
            const nativeEmpty = nativeCompare({ schemes: "upwind", profile: "" });
            check(empty.message !== "" && (nativeEmpty.status !== 2 || empty.message === nativeMessage(nativeEmpty)),
                name + ": an empty own expression says " + JSON.stringify(empty.message) + ", advect_lab "
                + JSON.stringify(nativeMessage(nativeEmpty)));
            check(empty.disabled.every((disabled) => disabled), name + ": with an empty expression the buttons read disabled "
                + JSON.stringify(empty.disabled));
        }
        await browser.close();
    },

    // The status column says what the run's numbers show, as advect_lab
    // compare's table does at T: FTCS growing and upwind bounded at c = 0.8,
    // Lax-Wendroff growing at c = 1.2, at a desktop's size and a phone's.
    "status-from-numbers": async () => {
        const browser = await launch();
        const rows = [
            { options: { schemes: "ftcs,upwind", until: 0.5 }, status: ["growing", "bounded"] },
            { options: { schemes: "lax-wendroff", courant: 1.2 }, status: ["growing"] },
        ];
        for (const [name, viewport] of [["desktop", desktop], ["phone", phone]])
            for (const row of rows) {
                const { page, problems } = await openPage(queryOf(row.options) + "&t=1", { viewport, browser });
                await settled(page);
                const state = await shown(page);
                await page.close();
                const label = name + ", " + queryOf(row.options);
                check(problems.length === 0, label + ": the page reported: " + problems.join("; "));
                check(JSON.stringify(state.rows.map((cells) => cells[1])) === JSON.stringify(row.status),
                    label + ": the status column reads " + JSON.stringify(state.rows.map((cells) => cells[1])));
                const native = nativeCompare(row.options);
                const lines = native.stdout.split("\n");
                for (const cells of state.rows) {
                    const last = lines.filter((line) => line.startsWith(cells[0] + " ")).at(-1).trim().split(/\s{2,}/);
                    check(last[2] === cells[1], label + ": advect_lab's last row of " + cells[0] + " reads " + last[2]);
                }
            }
        await browser.close();
    },

    // Pace: in slow motion each step of Play takes several frames, faster
    // takes several steps a frame; Step back goes back by the steps per
    // frame; Defaults opens the page again as it opens with no link; at a
    // desktop's size and a phone's, by clicks, a select and keys.
    "pace": async () => {
        const browser = await launch();
        for (const [name, viewport] of [["desktop", desktop], ["phone", phone]]) {
            const { page, problems } = await openPage("schemes=upwind,lax-wendroff&points=1000&courant=0.5&t=0",
                { viewport, browser });
            await settled(page);
            // The levels shown, and the frames drawn, while Play runs.
            const watch = () => page.evaluate(() => {
                window.levelsShown = [];
                window.framesSeen = 0;
                const count = () => {
                    window.framesSeen += 1;
                    window.countingFrames = requestAnimationFrame(count);
                };
                cancelAnimationFrame(window.countingFrames);
                window.countingFrames = requestAnimationFrame(count);
                new MutationObserver(() => window.levelsShown.push(window.advectLab.solutionData().level))
                    .observe(document.getElementById("run-note"), { childList: true, characterData: true, subtree: true });
            });
            const played = async (pace) => {
                await page.select("#pace", pace);
                await watch();
                await page.click("#play");
                await pause(1000);
                await page.click("#play");
                await settled(page);
                return page.evaluate(() => ({ levels: window.levelsShown.filter((level, k, all) => k === 0 || level !== all[k - 1]),
                    frames: window.framesSeen }));
            };
            const slow = await played("0.25");
            const slowEnd = (await page.evaluate(() => window.advectLab.solutionData())).level;
            const fast = await played("4");
            const fastEnd = (await page.evaluate(() => window.advectLab.solutionData())).level;
            await page.focus("#step-back");
            await page.keyboard.press("Enter");
            await settled(page);
            const back = (await page.evaluate(() => window.advectLab.solutionData())).level;
            await Promise.all([page.waitForNavigation({ waitUntil: "load" }), page.click("#defaults")]);
            await page.waitForSelector("body[data-ready=true]");
            await settled(page);
            // The URL follows the controls a moment after they change: wait on
            // it, however quick or slow the machine is.
            await page.waitForFunction(() => window.location.search.includes("courant="), { timeout: 60000, polling: 50 })
                .catch(() => {});
            const defaults = await shown(page);
            await page.close();
            check(problems.length === 0, name + ": the page reported: " + problems.join("; "));
            const steps = (levels, from) => levels.map((level, k) => level - (k === 0 ? from : levels[k - 1]));
            check(slow.levels.length >= 2 && steps(slow.levels, 0).every((step) => step === 1)
                && slowEnd <= slow.frames / 4 + 2, name + ": slow motion x1/4 went through levels " + JSON.stringify(slow.levels)
                + " in " + slow.frames + " frames");
            check(fast.levels.length >= 2 && steps(fast.levels, slowEnd).every((step) => step === 4),
                name + ": faster x4 went through levels " + JSON.stringify(fast.levels) + " from " + slowEnd);
            check(back === fastEnd - 1, name + ": Step back went from level " + fastEnd + " to " + back);
            check(defaults.url.includes("courant=0.8") && defaults.points === "100" && defaults.rows.length === catalogueNames().length
                && defaults.notice === "", name + ": Defaults opened " + JSON.stringify({ url: defaults.url, rows: defaults.rows.length }));
        }
        await browser.close();
    },

    // The experiments to try are the guide's own examples: each link's
    // experiment is a command of its page "Your own experiments", and a link
    // opened by a click runs it.
    "experiments": async () => {
        const section = fs.readFileSync(process.env.EXPERIMENTS, "utf8");
        const commands = section.split("\n").filter((line) => line.startsWith("advect_lab compare "))
            .map((line) => optionsOfCommand(line));
        const { browser, page, problems } = await openPage("");
        await settled(page);
        const links = await page.$$eval("#experiments a", (list) => list.map((link) => link.getAttribute("href")));
        const pageNames = ["steps-per-frame", "t", "view", "scale", "run"];
        for (const href of links) {
            const options = Object.fromEntries(Array.from(new URLSearchParams(href.slice(1)))
                .filter(([name]) => !pageNames.includes(name)));
            check(commands.some((command) => JSON.stringify(command) === JSON.stringify(sorted(options))),
                "the page's experiment " + href + " is none of the guide's: " + JSON.stringify(commands));
        }
        check(links.length === commands.length, "the page offers " + links.length + " experiments, the guide "
            + commands.length);
        await Promise.all([page.waitForNavigation({ waitUntil: "load" }), page.click("#experiments li:nth-child(3) a")]);
        await page.waitForSelector("body[data-ready=true]");
        await settled(page);
        const state = await shown(page);
        await browser.close();
        check(problems.length === 0, "the page reported: " + problems.join("; "));
        check(state.notice === "" && state.rows.length === 1 && state.rows[0][0] === "upwind",
            "the third experiment opened " + JSON.stringify(state.rows));
    },

    // The plot shows every chosen scheme's curve in its colour and the exact
    // solution in black, in a screenshot as a user sees it.
    "screenshot": async () => {
        const { browser, page, problems } = await openPage("schemes=upwind,lax-wendroff,superbee&courant=0.8&until=0.5&run=1",
            { viewport: { width: 1280, height: 900 } });
        await published(page);
        await settled(page);
        const plot = await page.$("#solution-plot");
        const shot = await plot.screenshot({ path: path.join(workDir, "page.png") });
        const colours = await page.evaluate(() => window.advectLab.seriesColours());
        const counts = ((pixels, wanted) => {
            const rgb = wanted.map((hex) => [1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16)));
            const counts = wanted.map(() => 0);
            for (let p = 0; p < pixels.length; p += 4)
                rgb.forEach((colour, k) => {
                    if (colour.every((value, i) => Math.abs(value - pixels[p + i]) <= 24)) counts[k] += 1;
                });
            return counts;
        })((await pixelsOf(page, shot)).pixels, colours.map((series) => series.stroke));
        await browser.close();
        check(problems.length === 0, "the page reported: " + problems.join("; "));
        colours.forEach((series, k) => check(counts[k] >= 300,
            series.label + "'s curve has only " + counts[k] + " pixels of " + series.stroke + " in the screenshot"));
    },
};

// The measures' columns on the page: scheme, status, then the library's.
const pageColumns = ["scheme", "status", "largest error", "L1 error", "L2 error", "smallest u", "largest u"];
function columnOf(title) {
    return pageColumns.indexOf(title);
}

function sorted(options) {
    return Object.fromEntries(Object.entries(options).sort(([a], [b]) => a.localeCompare(b)));
}
// "advect_lab compare --schemes ftcs --points 400 --results-dir x": its
// options but the results directory.
function optionsOfCommand(line) {
    const words = line.split(/\s+/).slice(2);
    const options = {};
    for (let i = 0; i + 1 < words.length; i += 2)
        if (words[i] !== "--results-dir") options[words[i].replace(/^--/, "")] = words[i + 1].replace(/^'(.*)'$/, "$1");
    return sorted(options);
}

const scenario = scenarios[process.argv[2]];
if (!scenario) {
    console.error("usage: page_test.cjs " + Object.keys(scenarios).join("|"));
    process.exit(2);
}
scenario().then(() => process.exit(0), (error) => {
    console.error(error.message);
    process.exit(1);
});
