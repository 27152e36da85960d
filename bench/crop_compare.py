#!/usr/bin/python3
"""What placing the texture crop by content would cost, beside today's centre crop:
today's import, libvips's thumbnail path (attention and centre crop), OpenCV's frontal-face
cascades on the picture as the import decodes it, and whether each crop keeps the subject.

    bench/crop_compare.py [--build build-bench] [--runs 5] [--json FILE]

The pictures are made at run time in a temporary folder from the sample photos of Debian's
opencv-doc: a photo with a face placed near one edge of a large gradient canvas with a
camera's grain (12 MP JPEG at quality 92, landscape and portrait), a flat picture, a PNG
and, when heif-enc is there, an HEIC. Every tool runs in a fresh process per picture; wall
time, CPU time and peak RSS (wait4's ru_maxrss) are the median of the runs, with the range.
Needs bench/install-bench-packages.sh and a Release build with bench_import_peak (and
bench_photo_import for the in-process figure). See bench/README.md.
"""

import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

BENCH_DIR = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(BENCH_DIR)
SAMPLES = "/usr/share/doc/opencv-doc/examples/data"
CASCADES = {
    "haar default": "/usr/share/opencv4/haarcascades/haarcascade_frontalface_default.xml",
    "lbp improved": "/usr/share/opencv4/lbpcascades/lbpcascade_frontalface_improved.xml",
}
# Colour, one frontal face; grey, one frontal face (the other player is in profile).
SUBJECTS = {"messi": "messi5.jpg", "basketball": "basketball1.png"}
SIDES = (512, 256)


def arguments():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default=os.path.join(REPO, "build-bench"),
                        help="a Release build with bench_import_peak and bench_photo_import")
    parser.add_argument("--runs", type=int, default=5, help="runs per picture and tool")
    parser.add_argument("--json", help="also write the figures to this file")
    return parser.parse_args()


def say(text):
    print(text, file=sys.stderr, flush=True)


# ---- pictures ---------------------------------------------------------------------------

def reference_face(cv2, sample):
    """The face box of the sample photo at its own size, found by the Haar cascade on the
    full-size sample: the truth the reduced pictures are checked against."""
    grey = cv2.cvtColor(sample, cv2.COLOR_BGR2GRAY)
    found = cv2.CascadeClassifier(CASCADES["haar default"]).detectMultiScale(
        grey, 1.1, 5, minSize=(24, 24))
    if len(found) != 1:
        raise SystemExit(f"expected one face in the sample, found {len(found)}")
    return [int(v) for v in found[0]]


def canvas(np, width, height, seed):
    """A diagonal gradient with sensor-like grain, so that the file compresses as photos do
    and the plain part has no detail that draws the attention crop."""
    rng = np.random.default_rng(seed)
    x = np.linspace(0, 1, width, dtype=np.float32)[None, :]
    y = np.linspace(0, 1, height, dtype=np.float32)[:, None]
    base = np.stack([90 + 60 * x + 30 * y, 120 + 40 * y + 0 * x, 150 - 50 * x + 0 * y], axis=2)
    grain = rng.normal(0, 3, (height, width, 1)).astype(np.float32)
    return np.clip(base + grain, 0, 255).astype(np.uint8)


def compose(cv2, np, width, height, subject, face, scale, place, seed):
    """The canvas with the subject scaled by `scale` and placed 2 % in from the named edge
    (centred along it); returns the picture, the subject box and the face box."""
    picture = canvas(np, width, height, seed)
    if subject is None:
        return picture, None, None
    sub = cv2.resize(subject, None, fx=scale, fy=scale, interpolation=cv2.INTER_CUBIC)
    sh, sw = sub.shape[:2]
    margin = int(0.02 * min(width, height))
    left = {"left": margin, "right": width - sw - margin}.get(place, (width - sw) // 2)
    top = {"top": margin, "bottom": height - sh - margin}.get(place, (height - sh) // 2)
    picture[top:top + sh, left:left + sw] = sub
    box = [left, top, sw, sh]
    face_box = [left + int(face[0] * scale), top + int(face[1] * scale),
                int(face[2] * scale), int(face[3] * scale)]
    return picture, box, face_box


def make_pictures(cv2, np, folder):
    """The test pictures: name → dict(path, size, subject box, face box, note)."""
    subjects = {}
    for name, file in SUBJECTS.items():
        image = cv2.imread(os.path.join(SAMPLES, file), cv2.IMREAD_COLOR)
        if image is None:
            raise SystemExit(f"missing {SAMPLES}/{file}: run bench/install-bench-packages.sh")
        subjects[name] = (image, reference_face(cv2, image))
    messi, messi_face = subjects["messi"]
    player, player_face = subjects["basketball"]
    # (name, width, height, subject, face, scale, edge, format)
    plan = [
        ("subject-left", 4000, 3000, messi, messi_face, 4.0, "left", "jpg"),
        ("subject-right", 4000, 3000, messi, messi_face, 4.0, "right", "jpg"),
        ("subject-top", 4000, 3000, messi, messi_face, 4.0, "top", "jpg"),
        ("subject-bottom", 4000, 3000, messi, messi_face, 4.0, "bottom", "jpg"),
        ("portrait-face-top", 3000, 4000, player, player_face, 4.0, "top", "jpg"),
        ("portrait-face-bottom", 3000, 4000, player, player_face, 4.0, "bottom", "jpg"),
        ("flat", 4000, 3000, None, None, 1.0, "", "jpg"),
        ("png-subject-left", 4000, 3000, messi, messi_face, 4.0, "left", "png"),
    ]
    pictures = {}
    for seed, (name, width, height, subject, face, scale, place, kind) in enumerate(plan):
        picture, box, face_box = compose(cv2, np, width, height, subject, face, scale, place,
                                         seed)
        path = os.path.join(folder, f"{name}.{kind}")
        if kind == "jpg":
            cv2.imwrite(path, picture, [cv2.IMWRITE_JPEG_QUALITY, 92])
        else:
            cv2.imwrite(path, picture, [cv2.IMWRITE_PNG_COMPRESSION, 6])
        pictures[name] = {"path": path, "size": [width, height], "subject": box,
                          "face": face_box, "pixels": picture}
    encoder = shutil.which("heif-enc")
    if encoder:
        source = pictures["png-subject-left"]
        path = os.path.join(folder, "heic-subject-left.heic")
        made = subprocess.run([encoder, "-q", "90", "-o", path, source["path"]],
                              stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, check=False)
        if made.returncode == 0 and os.path.exists(path):
            pictures["heic-subject-left"] = dict(source, path=path)
        else:
            say(f"heif-enc failed, no HEIC: {made.stderr.decode(errors='replace')[-200:]}")
    else:
        say("no heif-enc (libheif-examples): the HEIC picture is left out")
    return pictures


# ---- fresh-process timing ---------------------------------------------------------------

# A child forked from this process would count this process's memory in its ru_maxrss (the
# kernel carries the peak over exec), so a small launcher without site packages starts
# each tool and reports wait4's figures: its own few MiB are the floor of every peak.
LAUNCHER = """
import os, sys, time
started = time.perf_counter()
pid = os.posix_spawnp(sys.argv[1], sys.argv[1:], os.environ)
_, status, usage = os.wait4(pid, 0)
print("\\nLAUNCHED", time.perf_counter() - started, usage.ru_utime + usage.ru_stime,
      usage.ru_maxrss, os.waitstatus_to_exitcode(status))
"""


def run_once(command, env=None):
    """Wall seconds, CPU seconds (user + system) and peak RSS in MiB of one fresh process."""
    result = subprocess.run(["/usr/bin/python3", "-S", "-c", LAUNCHER, *command],
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=env,
                            check=False)
    lines = result.stdout.decode(errors="replace").strip().splitlines()
    figures = lines[-1].split() if lines else []
    if len(figures) != 5 or figures[0] != "LAUNCHED":
        raise SystemExit(f"{' '.join(command)}: no figures: {lines[-3:]}")
    return {"wall": float(figures[1]), "cpu": float(figures[2]),
            "rss": int(figures[3]) / 1024, "status": int(figures[4]),
            "output": "\n".join(lines[:-1]).strip()}


def timed(command, runs, env=None, expect=None):
    """The medians and ranges over `runs` fresh processes; fails loudly on a failed run."""
    samples = []
    for _ in range(runs):
        sample = run_once(command, env)
        last = sample["output"].splitlines()[-1:] or [""]
        if sample["status"] != 0 or (expect and last[0] != expect):
            raise SystemExit(f"{' '.join(command)} failed: {sample['output'][-300:]}")
        samples.append(sample)
    result = {}
    for key in ("wall", "cpu", "rss"):
        values = [s[key] for s in samples]
        result[key] = statistics.median(values)
        result[key + "_range"] = [min(values), max(values)]
    return result


def vips_command(path, side, crop, out_folder):
    # The native .v format: writing it costs next to nothing, so the figure is the
    # thumbnail path's alone.
    return ["vipsthumbnail", path, "-s", f"{side}x{side}", "--smartcrop", crop,
            "-o", os.path.join(out_folder, "tn.v")]


def vips_in_process(path, side, crop, env, runs, folder, copies=6):
    """vipsthumbnail's cost per picture without its start: one process given `copies`
    names for the picture (hard links, so that no cached result is reused) against one
    given a single name, per extra picture."""
    links = []
    for i in range(copies):
        link = os.path.join(folder, f"copy{i}{os.path.splitext(path)[1]}")
        if os.path.exists(link):
            os.unlink(link)
        os.link(path, link)
        links.append(link)
    out = os.path.join(folder, "out", "%s.v")
    base = ["vipsthumbnail", "-s", f"{side}x{side}", "--smartcrop", crop, "-o", out]
    one = timed(base + links[:1], runs, env)
    many = timed(base + links, runs, env)
    for link in links:
        os.unlink(link)
    return {key: (many[key] - one[key]) / (copies - 1) for key in ("wall", "cpu")}


def one_core_env():
    return dict(os.environ, VIPS_CONCURRENCY="1", OMP_NUM_THREADS="1")


def time_tools(pictures, build, runs, folder):
    """Per picture: today's import at 512 and vipsthumbnail per side and crop, plus each
    program's start alone (a 64 × 64 picture / a missing file), to subtract."""
    importer = os.path.join(build, "bench", "bench_import_peak")
    if not os.access(importer, os.X_OK):
        raise SystemExit(f"no {importer}: cmake --build {build} --target bench_import_peak")
    env = one_core_env()
    out_folder = os.path.join(folder, "out")
    os.makedirs(out_folder, exist_ok=True)
    tiny = os.path.join(folder, "tiny.jpg")
    subprocess.run(["vips", "black", tiny, "64", "64"], check=True)
    starts = {
        "launcher floor": timed(["true"], runs),
        "import start": timed([importer, "import", os.path.join(folder, "missing.jpg")], runs),
        "vips start": timed(vips_command(tiny, 512, "centre", out_folder), runs, env),
    }
    rows = {}
    for name, picture in pictures.items():
        say(f"timing {name}")
        heic = picture["path"].endswith(".heic")
        count = max(2, runs // 2) if heic else runs
        row = {"file_MB": os.path.getsize(picture["path"]) / 1e6,
               "import 512": timed([importer, "import", picture["path"]], count, expect="ok")}
        for side in SIDES:
            for crop in ("centre", "attention"):
                row[f"vips {crop} {side}"] = timed(
                    vips_command(picture["path"], side, crop, out_folder), count, env)
        if not heic:
            for crop in ("centre", "attention"):
                row[f"vips {crop} 512 in process"] = vips_in_process(
                    picture["path"], 512, crop, env, runs, folder)
        rows[name] = row
    return starts, rows


def in_process_import(build):
    """bench_photo_import's own figures (in process, no start; its sides are 256 and 1024),
    or None when the program is not built."""
    program = os.path.join(build, "bench", "bench_photo_import")
    if not os.access(program, os.X_OK):
        return None
    result = subprocess.run(
        [program, "--benchmark_filter=BM_ImportJpeg12MP|BM_ImportPng4K",
         "--benchmark_repetitions=3", "--benchmark_report_aggregates_only=true",
         "--benchmark_format=json"],
        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, check=True,
        env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))
    figures = {}
    for entry in json.loads(result.stdout)["benchmarks"]:
        if entry.get("aggregate_name") == "median":
            figures[entry["run_name"]] = entry["real_time"]
    return figures


# ---- where the crop went ----------------------------------------------------------------

def crop_box(cv2, np, picture, side, crop, folder):
    """The box of the original that vipsthumbnail's crop kept, found by matching its output
    against the whole picture scaled the same way (the crop is a window of that)."""
    out = os.path.join(folder, f"where-{crop}-{side}.png")
    subprocess.run(["vipsthumbnail", picture["path"], "-s", f"{side}x{side}", "--smartcrop",
                    crop, "-o", out], check=True, env=one_core_env())
    thumb = cv2.imread(out, cv2.IMREAD_COLOR)
    width, height = picture["size"]
    scale = side / min(width, height)
    whole = cv2.resize(picture["pixels"], (round(width * scale), round(height * scale)),
                       interpolation=cv2.INTER_AREA)
    scores = cv2.matchTemplate(whole, thumb, cv2.TM_SQDIFF)
    _, _, best, _ = cv2.minMaxLoc(scores)
    return [best[0] / scale, best[1] / scale, side / scale, side / scale]


def kept(box, crop):
    """The share of `box` (x, y, w, h) inside `crop`."""
    if box is None:
        return None
    x0, y0 = max(box[0], crop[0]), max(box[1], crop[1])
    x1 = min(box[0] + box[2], crop[0] + crop[2])
    y1 = min(box[1] + box[3], crop[1] + crop[3])
    return max(0, x1 - x0) * max(0, y1 - y0) / (box[2] * box[3])


def centre_box(picture):
    width, height = picture["size"]
    side = min(width, height)
    return [(width - side) / 2, (height - side) / 2, side, side]


def crop_checks(cv2, np, pictures, folder):
    rows = {}
    for name, picture in pictures.items():
        if not picture["path"].endswith(".jpg"):
            continue
        row = {"centre (today)": centre_box(picture)}
        for crop in ("centre", "attention"):
            row[f"vips {crop}"] = crop_box(cv2, np, picture, 512, crop, folder)
        rows[name] = {method: {"box": [round(v) for v in box],
                               "subject": kept(picture["subject"], box),
                               "face": kept(picture["face"], box)}
                      for method, box in row.items()}
    return rows


# ---- faces ------------------------------------------------------------------------------

def detect_faces(cv2, np, pictures, runs):
    """Each cascade on the picture decoded the way the import decodes it: libjpeg's
    reduced decode at 2/8 (1000 × 750 for 512 × 512) and 1/8 (500 × 375 for 256 × 256).
    Times the grey conversion (and histogram equalising where named) and detectMultiScale
    on one thread."""
    cv2.setNumThreads(1)
    reductions = {512: cv2.IMREAD_REDUCED_COLOR_4, 256: cv2.IMREAD_REDUCED_COLOR_8}
    classifiers = {name: cv2.CascadeClassifier(path) for name, path in CASCADES.items()}
    rows = {}
    for name, picture in pictures.items():
        if not picture["path"].endswith(".jpg"):
            continue
        for side, flag in reductions.items():
            image = cv2.imread(picture["path"], flag)
            factor = image.shape[1] / picture["size"][0]
            for cascade, classifier in classifiers.items():
                # Equalising the histogram of the whole picture lost the grey face on the
                # gradient: it is measured once beside the plain grey picture.
                for step, smallest, equalise in ((1.1, 20, False), (1.2, 20, False),
                                                 (1.2, 32, False), (1.1, 20, True)):
                    times = []
                    for _ in range(runs):
                        started = time.perf_counter()
                        grey = cv2.cvtColor(image, cv2.COLOR_BGR2GRAY)
                        if equalise:
                            grey = cv2.equalizeHist(grey)
                        found = classifier.detectMultiScale(grey, step, 5,
                                                            minSize=(smallest, smallest))
                        times.append(time.perf_counter() - started)
                    boxes = [[round(v / factor) for v in box] for box in found]
                    hits = sum(1 for b in boxes if picture["face"] and
                               kept([b[0] + b[2] / 2, b[1] + b[3] / 2, 1e-9, 1e-9],
                                    picture["face"]) > 0)
                    key = f"{name} {image.shape[1]} {cascade} {step} {smallest} {equalise}"
                    rows[key] = {
                        "picture": name, "decoded": [image.shape[1], image.shape[0]],
                        "cascade": cascade, "scale_step": step, "min_px": smallest,
                        "equalised": equalise,
                        "ms": 1000 * statistics.median(times),
                        "ms_range": [1000 * min(times), 1000 * max(times)],
                        "found": len(boxes), "on_face": hits,
                        "face_px": (round(picture["face"][2] * factor)
                                    if picture["face"] else None),
                        "boxes": boxes}
    return rows


# ---- report -----------------------------------------------------------------------------

def ms(figure, key="wall"):
    low, high = figure[key + "_range"]
    return f"{1000 * figure[key]:.0f} ({1000 * low:.0f}–{1000 * high:.0f})"


def share(value):
    return "—" if value is None else f"{100 * value:.0f} %"


def report(results):
    print(f"load average at start {results['load'][0]:.2f}, at end {results['load'][1]:.2f}; "
          f"{results['runs']} runs, median (min–max), ms")
    starts = results["starts"]
    print("\nprocess start alone: import " + ms(starts["import start"]) + ", vipsthumbnail "
          + ms(starts["vips start"]) + "; peak MiB: launcher floor "
          + f"{starts['launcher floor']['rss']:.0f}, import {starts['import start']['rss']:.0f},"
          + f" vipsthumbnail {starts['vips start']['rss']:.0f}")
    print("\n| picture | MB | import 512 wall | CPU | peak MiB | vips centre 512 wall | CPU |"
          " peak MiB | vips attention 512 wall | CPU | peak MiB | vips centre 256 |"
          " vips attention 256 | vips centre 512 in process wall / CPU | vips attention 512 in"
          " process |")
    print("|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|")
    for name, row in results["timing"].items():
        cells = [name, f"{row['file_MB']:.1f}"]
        for tool in ("import 512", "vips centre 512", "vips attention 512"):
            cells += [ms(row[tool]), ms(row[tool], "cpu"), f"{row[tool]['rss']:.0f}"]
        cells += [ms(row["vips centre 256"]), ms(row["vips attention 256"])]
        for crop in ("centre", "attention"):
            net = row.get(f"vips {crop} 512 in process")
            cells.append(f"{1000 * net['wall']:.0f} / {1000 * net['cpu']:.0f}" if net else "—")
        print("| " + " | ".join(cells) + " |")
    if results.get("in_process"):
        print("\nbench_photo_import in process (median of 3, ms): " + ", ".join(
            f"{k} {v:.1f}" for k, v in results["in_process"].items()))
    print("\n| picture | decoded | cascade | step | min px | ms | found | on the face | face px |")
    print("|---|---|---|---|---|---|---|---|---|")
    for row in results["faces"].values():
        low, high = row["ms_range"]
        print(f"| {row['picture']} | {row['decoded'][0]}×{row['decoded'][1]} | "
              f"{row['cascade']}{' equalised' if row['equalised'] else ''} | "
              f"{row['scale_step']} | {row['min_px']} | {row['ms']:.1f} ({low:.1f}–{high:.1f})"
              f" | {row['found']} | {row['on_face']} | {row['face_px'] or '—'} |")
    print("\nshare of the subject / face kept by the 512 crop (box in the original: x, y, side)")
    print("| picture | centre (today) | vips centre | vips attention | attention box |")
    print("|---|---|---|---|---|")
    for name, row in results["crops"].items():
        cells = [name]
        for method in ("centre (today)", "vips centre", "vips attention"):
            cells.append(f"{share(row[method]['subject'])} / {share(row[method]['face'])}")
        box = row["vips attention"]["box"]
        cells.append(f"{box[0]}, {box[1]}, {box[2]}")
        print("| " + " | ".join(cells) + " |")


def main():
    args = arguments()
    import cv2  # noqa: PLC0415 (python3-opencv: only needed when the benchmark runs)
    import numpy as np  # noqa: PLC0415
    for tool in ("vipsthumbnail", "vips"):
        if not shutil.which(tool):
            raise SystemExit(f"no {tool}: run bench/install-bench-packages.sh")
    load_start = os.getloadavg()[0]
    with tempfile.TemporaryDirectory(prefix="norvi-crop-") as folder:
        say("making the pictures")
        pictures = make_pictures(cv2, np, folder)
        starts, timing = time_tools(pictures, args.build, args.runs, folder)
        say("bench_photo_import in process")
        in_process = in_process_import(args.build)
        say("faces")
        faces = detect_faces(cv2, np, pictures, args.runs)
        say("where the crops went")
        crops = crop_checks(cv2, np, pictures, folder)
    results = {"runs": args.runs, "load": [load_start, os.getloadavg()[0]],
               "cores": os.cpu_count(), "starts": starts, "timing": timing,
               "in_process": in_process, "faces": faces, "crops": crops,
               "opencv": cv2.__version__}
    report(results)
    if args.json:
        with open(args.json, "w", encoding="utf-8") as out:
            json.dump(results, out, indent=1)


if __name__ == "__main__":
    main()
