// The page's workers: every march of the page, and everything else that may
// take long (the Fourier curves, the stable ranges, the CSV files), runs in
// one of two workers that the page makes from a blob holding this function's
// text and the lab's module (a page opened from disk may start no worker from
// a file): one marches the run and draws |G|, the other works out what the
// slider does not wait for, the phase speeds and the stable ranges. A worker
// does its work in slices of a few milliseconds and reads its messages
// between them, so that a new experiment or a Cancel stops the work under
// way within a slice.
//
// Messages from the page, each with the id the page gave it:
//   experiment {settings, level | time}  a new run, marched to the level (or
//                                        the level nearest the time); drops
//                                        every job before it
//   goto {level}                         the run marched to the level
//   growth {c, names}                    |G| of those linear schemes at c
//   phase {c, names}                     their phase speed; drops an earlier one
//   ranges {names}                       each scheme's stable range of c
//   csv {settings?}                      comparison.csv of the run to T, or of
//                                        a run of its own of those settings
//   levelCsv                             u(x) of every point at the level shown
//   cancel                               drops the job under way and every one queued
// and to it: run, snapshot, progress, growth, phase, range, csv,
// levelCsv, cancelled and failed, each with the id of its job.
function advectLabWorker(createAdvectLab) {
    "use strict";
    const sliceMilliseconds = 12;
    const shownPoints = 2000;

    let lab = null;
    let live = null; // {run, settings, id, measuredSent: per scheme, the measured levels sent}
    let liveLevel = 0; // the level the page was last shown, which a re-created run marches back to
    const queue = [];
    let current = null;
    let scheduled = false;
    const channel = new MessageChannel();
    channel.port1.onmessage = () => {
        scheduled = false;
        work();
    };
    function schedule() {
        if (!scheduled) {
            scheduled = true;
            channel.port2.postMessage(null);
        }
    }
    const post = (message, transfer) => self.postMessage(message, transfer || []);

    function dropJob(job) {
        if (job.run && job.run !== (live && live.run)) job.run.delete();
        if (job.id !== undefined) post({ type: "cancelled", id: job.id, kind: job.type });
    }

    self.onmessage = (event) => {
        const message = event.data;
        if (message.type === "cancel" || message.type === "experiment") {
            if (current) dropJob(current);
            current = null;
            queue.splice(0).forEach(dropJob);
            // A cancelled march leaves the run where it stopped: show it there.
            if (message.type === "cancel" && live && live.run) postSnapshot(message.id);
        }
        // A newer goto, |G| or phase speed makes the one before it moot; a
        // march dropped halfway leaves the run where it stopped.
        if (["goto", "growth", "phase"].includes(message.type)) {
            if (current && current.type === message.type && message.type !== "growth") {
                dropJob(current);
                current = null;
            }
            for (let i = queue.length - 1; i >= 0; --i)
                if (queue[i].type === message.type) dropJob(queue.splice(i, 1)[0]);
        }
        // The phase speed goes before the stable ranges, which take long.
        if (message.type === "ranges") queue.push(...message.names.map((name) => ({ type: "range", name })));
        else if (message.type === "phase") queue.unshift(message);
        else if (message.type !== "cancel") queue.push(message);
        schedule();
    };

    function newLive(settings, id) {
        if (live && live.run) live.run.delete();
        const run = new lab.ExperimentRun(settings);
        live = { run, settings, id, measuredSent: null };
        return run;
    }

    // The snapshot of the live run, with the measured levels the page has
    // not been sent.
    function snapshotMessage(id, partial) {
        const run = live.run;
        const sent = live.measuredSent;
        const snapshot = run.snapshot(shownPoints, sent ? Math.min(...sent) : 0);
        const base = sent ? Math.min(...sent) : 0;
        if (!live.measuredSent) live.measuredSent = snapshot.schemes.map(() => 0);
        const transfer = [snapshot.x.buffer, snapshot.exact.buffer, snapshot.errorX.buffer];
        snapshot.schemes.forEach((entry, i) => {
            const from = live.measuredSent[i];
            entry.measuredFrom = from;
            entry.measuredTime = entry.measuredTime.slice(from - base);
            entry.measuredError = entry.measuredError.slice(from - base);
            live.measuredSent[i] = entry.measuredCount;
            for (const array of [entry.u, entry.error, entry.measuredTime, entry.measuredError])
                if (array) transfer.push(array.buffer);
        });
        liveLevel = snapshot.level;
        return [{ type: "snapshot", id, runId: live.id, snapshot, partial: Boolean(partial) }, transfer];
    }
    function postSnapshot(id, partial) {
        const [message, transfer] = snapshotMessage(id, partial);
        post(message, transfer);
    }

    // The live run at a level at or below the one wanted: the run itself, or
    // a new one from level 0 where it has passed it or has ended in a table.
    function liveRunFor(level) {
        if (!live) return null;
        if (!live.run || live.run.fault() !== "" || live.run.level() > level) {
            const run = newLive(live.settings, live.id);
            if (run.fault() !== "") return null;
        }
        return live.run;
    }

    // One slice of a march toward `target`: true once there. A long march
    // of the live run shows where it has got to a few times a second.
    const shownEvery = 250;
    function marchSlice(job, run, target) {
        const deadline = performance.now() + sliceMilliseconds;
        const end = run.advanceTo(target, () => performance.now() > deadline);
        if (end === "interrupted") {
            post({ type: "progress", id: job.id, kind: job.type, done: run.level() - job.from, total: target - job.from,
                elapsed: performance.now() - job.startedAt });
            if (live && run === live.run && performance.now() - (job.shownAt || job.startedAt) > shownEvery) {
                job.shownAt = performance.now();
                postSnapshot(job.id, true);
            }
            return false;
        }
        if (end !== "finished") throw new Error(end);
        return true;
    }

    const steps = {
        experiment(job) {
            if (!job.run) {
                const run = newLive(job.settings, job.id);
                job.run = run;
                if (run.fault() !== "") {
                    post({ type: "run", id: job.id, fault: run.fault() });
                    run.delete();
                    live = null;
                    job.run = null;
                    return true;
                }
                post({ type: "run", id: job.id, steps: run.steps(), endTime: run.endTime(), timeStep: run.timeStep(),
                    outputLevels: run.outputLevels(), startingRange: run.startingRange() });
                job.target = job.time != null ? run.levelNearest(job.time) : Math.min(job.level || 0, run.steps());
                job.from = 0;
            }
            if (!marchSlice(job, job.run, job.target)) return false;
            postSnapshot(job.id);
            return true;
        },
        goto(job) {
            if (!job.run) {
                const run = liveRunFor(job.level);
                if (!run) return true;
                job.run = run;
                job.target = Math.min(Math.max(0, Math.floor(job.level)), run.steps());
                job.from = run.level();
            }
            if (!marchSlice(job, job.run, job.target)) return false;
            postSnapshot(job.id);
            return true;
        },
        // The live run gives its table where it has reached T; else a run of
        // its own marches there, and the live one stays where it is shown.
        // A job with settings of its own always has a run of its own.
        csv(job) {
            if (!live && !job.settings) return true;
            if (!job.run) {
                const ownRun = job.settings || !(live.run && live.run.fault() === "" && live.run.level() === live.run.steps());
                job.run = ownRun ? new lab.ExperimentRun(job.settings || live.settings) : live.run;
                job.from = job.run.level();
                job.target = job.run.steps();
            }
            if (!marchSlice(job, job.run, job.target)) return false;
            const text = job.run.comparisonCsv();
            if (live && job.run === live.run) live.run = null;
            else job.run.delete();
            job.run = null;
            post({ type: "csv", id: job.id, text });
            return true;
        },
        levelCsv(job) {
            if (!job.run) {
                const run = liveRunFor(liveLevel);
                if (!run) return true;
                job.run = run;
                job.from = 0;
                job.target = liveLevel;
                job.parts = null;
            }
            if (job.parts === null) {
                if (!marchSlice(job, job.run, job.target)) return false;
                job.rows = job.run.levelCsvRows();
                if (job.rows === 0) {
                    post({ type: "failed", id: job.id, kind: job.type, message: "u(x) at every point would be more"
                        + " values than the page writes; the command line's data files hold them" });
                    return true;
                }
                job.parts = [job.run.levelCsvHeader()];
                job.row = 0;
            }
            const deadline = performance.now() + sliceMilliseconds;
            while (job.row < job.rows && performance.now() < deadline) {
                const count = Math.min(20000, job.rows - job.row);
                job.parts.push(job.run.levelCsv(job.row, count));
                job.row += count;
            }
            if (job.row < job.rows) {
                post({ type: "progress", id: job.id, kind: job.type, done: job.row, total: job.rows,
                    elapsed: performance.now() - job.startedAt });
                return false;
            }
            post({ type: "levelCsv", id: job.id, blob: new Blob(job.parts, { type: "text/csv" }),
                time: job.run.time() });
            job.run = null;
            return true;
        },
        growth(job) {
            const curves = [];
            for (const name of job.names) {
                const growth = lab.growthCurve(name, job.c);
                if (growth) curves.push({ name, growth });
            }
            post({ type: "growth", id: job.id, c: job.c, curves }, curves.map((curve) => curve.growth.buffer));
            return true;
        },
        // One scheme a slice: its phase speed costs tens of milliseconds.
        phase(job) {
            job.curves = job.curves || [];
            const name = job.names[job.curves.length];
            if (name === undefined) return true;
            const modes = lab.modeCurves(name, job.c);
            if (modes) job.curves.push({ name, phase: modes.phaseSpeed });
            else job.names = job.names.filter((other) => other !== name);
            if (job.curves.length < job.names.length) return false;
            post({ type: "phase", id: job.id, c: job.c, curves: job.curves }, job.curves.map((curve) => curve.phase.buffer));
            return true;
        },
        range(job) {
            post({ type: "range", name: job.name, range: lab.stableRange(job.name) });
            return true;
        },
    };

    function work() {
        if (!lab) return;
        if (!current) current = queue.shift() || null;
        const job = current;
        if (!job) return;
        if (!job.started) {
            job.started = true;
            job.startedAt = performance.now();
        }
        let done;
        try {
            done = steps[job.type](job);
        } catch (error) {
            post({ type: "failed", id: job.id, kind: job.type, message: String(error.message || error) });
            done = true;
        }
        if (done) current = null;
        if (current || queue.length) schedule();
    }

    createAdvectLab().then((module) => {
        lab = module;
        post({ type: "ready" });
        schedule();
    }, (error) => post({ type: "failed", kind: "load", message: String(error) }));
}
