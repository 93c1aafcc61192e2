// node web/screenshots.cjs PAGE_DIR REPORT OUT_DIR CHROMIUM: the README's two
// browser screenshots, taken in headless Chromium as a user's browser shows
// them: OUT_DIR/advect_lab_page.png, the page at 1280x800 on an experiment
// of six schemes at t = 0.5, and OUT_DIR/report.png, the top of the report
// REPORT (an index.html) at 1200x900. Each is taken once the page has drawn
// all it will, with the flags that make Chromium draw the same pixels on
// every run. Run with NODE_PATH at the page build's npm/node_modules. The
// test of the screenshots' comparison takes the same shots, and shots with
// changes planted before them, through the functions exported here.
"use strict";

const puppeteer = require("puppeteer-core");
const path = require("path");

const pageExperiment = "schemes=ftcs,upwind,lax-wendroff,beam-warming,superbee,weno5&points=200&t=0.5";

function launch(chromium, extraArguments = []) {
    return puppeteer.launch({
        executablePath: chromium,
        headless: true,
        args: [...(process.getuid() === 0 ? ["--no-sandbox"] : []), "--disable-dev-shm-usage", "--hide-scrollbars",
            "--force-color-profile=srgb", "--font-render-hinting=none", "--disable-gpu", ...extraArguments],
    });
}

// `change(page)` runs once the page has drawn, before the shot.
async function shootPage(browser, pageDir, file, { experiment = pageExperiment, change = async () => {} } = {}) {
    const page = await browser.newPage();
    try {
        await page.setViewport({ width: 1280, height: 800 });
        await page.goto("file://" + path.resolve(pageDir, "advect_lab.html") + "?" + experiment, { waitUntil: "load" });
        await page.waitForSelector("body[data-ready=true]", { timeout: 60000 });
        // Every stable range worked out (after the phase speeds, which the
        // same worker gives first) and the run drawn.
        await page.waitForFunction(() => !window.advectLab.busy()
            && !Array.from(document.querySelectorAll("#scheme-list .range")).some((range) => range.textContent === "…"),
        { timeout: 120000, polling: 100 });
        await page.evaluate(() => document.activeElement.blur());
        await change(page);
        await page.screenshot({ path: file });
    } finally {
        await page.close();
    }
}

async function shootReport(browser, report, file, { change = async () => {} } = {}) {
    const page = await browser.newPage();
    try {
        await page.setViewport({ width: 1200, height: 900 });
        await page.goto("file://" + path.resolve(report), { waitUntil: "load" });
        await page.evaluate(() => Promise.all(Array.from(document.images, (image) => image.decode().catch(() => {}))));
        await change(page);
        await page.screenshot({ path: file });
    } finally {
        await page.close();
    }
}

module.exports = { launch, shootPage, shootReport, pageExperiment };

if (require.main === module) {
    const [pageDir, report, outDir, chromium] = process.argv.slice(2);
    (async () => {
        const browser = await launch(chromium);
        try {
            await shootPage(browser, pageDir, path.join(outDir, "advect_lab_page.png"));
            await shootReport(browser, report, path.join(outDir, "report.png"));
        } finally {
            await browser.close();
        }
    })().catch((error) => {
        console.error("screenshots.cjs: " + error.message);
        process.exit(1);
    });
}
