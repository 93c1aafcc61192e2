// node screenshot_plants.cjs: the README's screenshots' comparison
// (screenshot_compare) on shots of this build's page and report taken with
// changes planted before the shot, each against the shot taken without one.
// Text drawn otherwise (whole pixels for its glyphs' places, every line of
// the page, or a line moved by a fraction of a pixel or by one) must pass as
// the same picture; a panel missing, a control moved, another number of
// schemes and another layout must each fail. PAGE_DIR, CHROMIUM, ADVECT_LAB,
// SCREENSHOT_COMPARE and WORK_DIR come from the environment.
"use strict";

const path = require("path");
const { spawnSync } = require("child_process");
const { launch, shootPage, shootReport } = require("../../web/screenshots.cjs");

const { PAGE_DIR: pageDir, CHROMIUM: chromium, ADVECT_LAB: lab, SCREENSHOT_COMPARE: compare, WORK_DIR: workDir }
    = process.env;

const style = (css) => async (page) => { await page.addStyleTag({ content: css }); };

// shot: the page or the report; browser: Chromium's own flags beyond the
// screenshots' ones; same: whether the comparison must call it the picture
// taken without a change.
const cases = [
    { name: "the page with its glyphs at whole pixels", shot: "page", browser: ["--disable-font-subpixel-positioning"],
        same: true },
    { name: "the report with its glyphs at whole pixels", shot: "report",
        browser: ["--disable-font-subpixel-positioning"], same: true },
    { name: "the page's first paragraph 0.4 px to the right", shot: "page",
        change: style("header p { transform: translateX(0.4px); }"), same: true },
    { name: "the page's first paragraph 1 px to the right", shot: "page",
        change: style("header p { transform: translateX(1px); }"), same: true },
    { name: "the report's paragraphs 0.4 px to the right", shot: "report",
        change: style("p { transform: translateX(0.4px); }"), same: true },
    { name: "the page without its panel of schemes", shot: "page", change: style("#schemes { visibility: hidden; }"),
        same: false },
    { name: "the page with its Play button 6 px to the right", shot: "page",
        change: style("#play { position: relative; left: 6px; }"), same: false },
    { name: "the page with five schemes of the six", shot: "page",
        experiment: "schemes=ftcs,upwind,lax-wendroff,beam-warming,weno5&points=200&t=0.5", same: false },
    { name: "the page with its controls on the right", shot: "page",
        change: style('main { grid-template-columns: minmax(0, 1fr) minmax(16em, 20em);'
            + ' grid-template-areas: "view controls" "rest controls"; }'), same: false },
    { name: "the report without its settings table", shot: "report", change: style("table { visibility: hidden; }"),
        same: false },
];

function shoot(browser, shot, file, options) {
    return shot === "page" ? shootPage(browser, pageDir, file, options) : shootReport(browser, report, file, options);
}

const report = path.join(workDir, "results", "index.html");

(async () => {
    const run = spawnSync(lab, ["report", "--results-dir", path.join(workDir, "results")], { encoding: "utf8" });
    if (run.status !== 0)
        throw new Error("advect_lab report failed (" + run.status + "): " + run.stderr);
    const plain = { page: path.join(workDir, "page.png"), report: path.join(workDir, "report.png") };
    const flagsOf = (c) => (c.browser ?? []).join(" ");
    let failures = 0;
    // The plain shots first, in the browser with no flags of its own.
    for (const key of new Set(["", ...cases.map(flagsOf)])) {
        const browser = await launch(chromium, key ? key.split(" ") : []);
        try {
            if (!key) {
                await shoot(browser, "page", plain.page, {});
                await shoot(browser, "report", plain.report, {});
            }
            for (const [k, c] of cases.entries()) {
                if (flagsOf(c) !== key)
                    continue;
                const file = path.join(workDir, "case" + k + ".png");
                await shoot(browser, c.shot, file, { experiment: c.experiment, change: c.change });
                const verdict = spawnSync(compare, [plain[c.shot], file], { encoding: "utf8" });
                if (verdict.status !== 0 && verdict.status !== 1)
                    throw new Error("screenshot_compare failed (" + verdict.status + "): " + verdict.stderr);
                const same = verdict.status === 0;
                console.log((same === c.same ? "ok: " : "WRONG: ") + c.name + " is " + (same ? "" : "not ")
                    + "the same picture\n" + verdict.stdout);
                if (same !== c.same)
                    ++failures;
            }
        } finally {
            await browser.close();
        }
    }
    if (failures > 0)
        throw new Error(failures + " of " + cases.length + " cases judged wrongly");
})().catch((error) => {
    console.error("screenshot_plants.cjs: " + error.message);
    process.exit(1);
});
