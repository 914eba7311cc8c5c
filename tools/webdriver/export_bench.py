#!/usr/bin/python3
"""Export and print timings of the whole generated 10,000-event timeline, through the program's
hidden export browser, driven through WebDriver:

    export_bench.py <program> <timeline-tool> <work folder>

- the whole timeline fitted into 12,000 x 4,000 pixels, written as PNG, JPEG and BMP: the time
  from the page's "exportImage" call until the file is there, and the peak resident memory of the
  program with all its web processes while it is written (PSS, sampled every 50 ms), beside the
  same sum just before, and the CPU time all of them spent; beside it the resident high-water
  marks the kernel keeps (VmHWM) of the program and of the export's web process;
- a range 20,000 pixels wide (PDF only at that size) written as PDF, then rendered page by page
  with pdftoppm;
- the whole timeline at 100% on A4 at 300 dpi printed to a PDF file (the print dialog answered
  with GTK print settings), once with 3 pages and once with 12 pages of its tiles; the
  difference of the two times over the 9 more pages is the time a page, the set-up (page load,
  the resize pass) falling out.

The file dialogs and the print dialog answer from the program's dialog script. Run by
scripts/bench.sh export; a benchmark, not a test.
"""

import os
import re
import struct
import subprocess
import sys
import threading
import time

from program_session import ProgramSession, wait_until

# The page benchmark's 10,000-event timeline (tools/webdriver/page_bench.py, seed 26, "Fiction").
GENERATE = ["--seed", "26", "--shape", "9000,10,10", "--parents", "90,10", "--relationships", "500",
            "--values", "5", "--tags", "20", "--tags-per-event", "2", "--entities", "60",
            "--chains", "200", "--chain-length", "11"]
LIMIT = 600
LIMITS = {
    "PNG 12,000 x 4,000 (s)": 20,
    "PNG 12,000 x 4,000, peak memory (MiB)": 1536,
    "print, A4 at 300 dpi, a page (s)": 1,
}
# The save dialog's types when both sides are below 16384: PDF, PNG, JPEG, BMP.
TYPE_INDEX = {"pdf": 0, "png": 1, "jpg": 2, "bmp": 3}


def descendants(pid):
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat", encoding="utf-8", errors="replace") as text:
                parent = int(text.read().rsplit(")", 1)[1].split()[1])
        except (OSError, ValueError, IndexError):
            continue
        children.setdefault(parent, []).append(int(entry))
    found, todo = [], [pid]
    while todo:
        current = todo.pop()
        found.append(current)
        todo.extend(children.get(current, []))
    return found


def resident_mib(pid):
    """Proportional resident memory (PSS: shared pages split between their users, so the web
    processes' shared buffers count once) of the program and every process below it."""
    total = 0
    for process in descendants(pid):
        try:
            with open(f"/proc/{process}/smaps_rollup", encoding="utf-8") as text:
                found = re.search(r"^Pss:\s+(\d+) kB", text.read(), re.M)
        except OSError:
            continue
        if found:
            total += int(found.group(1))
    return total / 1024


def cpu_ticks(pid):
    """User and system CPU ticks of the program and of every process below it, by process."""
    ticks = {}
    for process in descendants(pid):
        try:
            with open(f"/proc/{process}/stat", encoding="utf-8", errors="replace") as text:
                fields = text.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        ticks[process] = int(fields[11]) + int(fields[12])
    return ticks


def cpu_seconds_since(pid, before):
    """CPU seconds spent since `before` (cpu_ticks) by the processes still there; a web process
    that ended in between takes its share with it, so this is a lower bound."""
    now = cpu_ticks(pid)
    return sum(ticks - before.get(process, 0) for process, ticks in now.items()) / os.sysconf("SC_CLK_TCK")


def high_water_mib(pid):
    """The largest resident size the process ever had (VmHWM), kept by the kernel: unlike a sampled
    PSS it misses no short-lived buffer. 0 once the process is gone."""
    try:
        with open(f"/proc/{pid}/status", encoding="utf-8") as text:
            found = re.search(r"^VmHWM:\s+(\d+) kB", text.read(), re.M)
    except OSError:
        return 0.0
    return int(found.group(1)) / 1024 if found else 0.0


class PeakSampler:
    """The peak PSS sum, sampled every 50 ms (plus the time a sample takes), and the resident
    high-water of every web process that started after the sampler (the export's own)."""

    def __init__(self, pid):
        self.pid = pid
        self.peak = 0.0
        self.earlier = set(descendants(pid))
        self.new_high_water = {}
        self.running = True
        self.thread = threading.Thread(target=self.run, daemon=True)
        self.thread.start()

    def run(self):
        while self.running:
            self.peak = max(self.peak, resident_mib(self.pid))
            for process in descendants(self.pid):
                if process not in self.earlier:
                    self.new_high_water[process] = max(self.new_high_water.get(process, 0.0), high_water_mib(process))
            time.sleep(0.05)

    def stop(self):
        self.running = False
        self.thread.join()
        return self.peak


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    return struct.unpack(">II", head[16:24])


def pdf_pages(path):
    done = subprocess.run(["pdfinfo", path], capture_output=True, text=True)
    if done.returncode != 0:
        return None
    found = re.search(r"Pages:\s+(\d+)", done.stdout)
    return int(found.group(1)) if found else None


class Bench:
    def __init__(self, session, work):
        self.session = session
        self.work = work
        self.script = os.path.join(session.run_dir, "dialogs.txt")
        self.results = {}

    def answer(self, line):
        with open(self.script, "a", encoding="utf-8") as script:
            script.write(line + "\n")

    def idle(self):
        # The last export's browser goes a second after it finished; a request before that is
        # refused with a message box.
        time.sleep(3)

    def fitted_range(self, width):
        """Left pixel and unit scale that fit every event into `width` pixels, 20 to spare each side."""
        first, last = self.session.run(
            "const events = window.mainApp.timeline.flattenedEventList();"
            "let first = Infinity, last = -Infinity;"
            "for (const e of events) { first = Math.min(first, e.get('startTS')); "
            "last = Math.max(last, e.get('endTS') ?? e.get('startTS')); }"
            "return [first, last];"
        )
        scale = (last - first) / (width - 40)
        return first / scale - 20, scale

    def export(self, extension, width, height):
        path = os.path.join(self.work, f"whole-{width}.{extension}")
        if os.path.exists(path):
            os.remove(path)
        left, scale = self.fitted_range(width)
        self.idle()
        self.answer(path + "\t%d" % TYPE_INDEX[extension])
        pid = self.session.program_pid()
        before = resident_mib(pid)
        sampler = PeakSampler(pid)
        cpu = cpu_ticks(pid)
        start = time.monotonic()
        self.session.run(
            "ApplicationInterface.exportImage(window.timelineDocumentId, arguments[0], '0', arguments[1], "
            "arguments[2], arguments[3]);",
            repr(left),
            width,
            height,
            repr(scale),
        )
        if extension == "pdf":
            wait_until(lambda: os.path.exists(path) and pdf_pages(path), LIMIT, "the PDF")
        else:
            wait_until(lambda: os.path.exists(path), LIMIT, "the " + extension)
        seconds = time.monotonic() - start
        cpu = cpu_seconds_since(pid, cpu)
        peak = sampler.stop()
        self.program_high_water = high_water_mib(pid)
        self.export_high_water = max(sampler.new_high_water.values(), default=0.0)
        return path, seconds, cpu, before, peak

    def images(self):
        for extension in ["png", "jpg", "bmp"]:
            path, seconds, cpu, before, peak = self.export(extension, 12000, 4000)
            name = {"png": "PNG", "jpg": "JPEG", "bmp": "BMP"}[extension]
            if extension == "png":
                size = png_size(path)
                if size != (12000, 4000):
                    sys.exit(f"the PNG is {size}, not 12000 x 4000")
            self.results[f"{name} 12,000 x 4,000 (s)"] = seconds
            self.results[f"{name} 12,000 x 4,000, CPU (s)"] = cpu
            self.results[f"{name} 12,000 x 4,000, peak memory (MiB)"] = peak
            self.results[f"{name} 12,000 x 4,000, memory before (MiB)"] = before
            # Resident, not proportional: the program's since it started (the first export's
            # buffers show in the PNG's), the export web process's over its life.
            self.results[f"{name} 12,000 x 4,000, program high-water RSS (MiB)"] = self.program_high_water
            self.results[f"{name} 12,000 x 4,000, export web process high-water RSS (MiB)"] = self.export_high_water
            self.results[f"{name} file (MB)"] = os.path.getsize(path) / 1e6

    def pdf(self):
        path, seconds, cpu, _, peak = self.export("pdf", 20000, 4000)
        pages = pdf_pages(path)
        start = time.monotonic()
        rendered = subprocess.run(["pdftoppm", "-r", "30", "-png", path, os.path.join(self.work, "whole-20000")])
        if rendered.returncode != 0:
            sys.exit("pdftoppm could not render the 20,000 px PDF")
        self.results["PDF 20,000 x 4,000 (s)"] = seconds
        self.results["PDF 20,000 x 4,000, CPU (s)"] = cpu
        self.results["PDF 20,000 x 4,000, peak memory (MiB)"] = peak
        self.results["PDF 20,000 x 4,000, pages"] = pages
        self.results["PDF 20,000 x 4,000, pdftoppm at 30 dpi (s)"] = time.monotonic() - start

    def print_pages(self, last_page):
        path = os.path.join(self.work, f"printed-{last_page}.pdf")
        if os.path.exists(path):
            os.remove(path)
        settings = os.path.join(self.work, f"print-{last_page}.ini")
        # A4 with GTK's default margins at 300 dpi, the print-to-file printer, the first pages.
        with open(settings, "w", encoding="utf-8") as f:
            f.write(
                "[Print Settings]\nprinter=Print to File\noutput-file-format=pdf\noutput-uri=file://%s\n"
                "resolution=300\nresolution-x=300\nresolution-y=300\nprint-pages=ranges\npage-ranges=0-%d\n\n"
                "[Page Setup]\nPPDName=A4\nDisplayName=A4\nWidth=210\nHeight=297\nMarginTop=6.35\n"
                "MarginBottom=14.224\nMarginLeft=6.35\nMarginRight=6.35\nOrientation=portrait\n"
                % (path, last_page - 1)
            )
        left, scale = self.fitted_range(12000)
        height = self.session.run("return window.mainApp.getTimelineHeightForExport();")
        self.idle()
        self.answer(settings)
        pid = self.session.program_pid()
        cpu = cpu_ticks(pid)
        start = time.monotonic()
        # What "OK" of Print Options sends for "Entire Timeline" at 100%: the resize pass on.
        self.session.run(
            "ApplicationInterface.printWithSettings(window.timelineDocumentId, arguments[0], '0', 12000, "
            "arguments[1], arguments[2], 'print', 100, false, true);",
            repr(left),
            height,
            repr(scale),
        )
        wait_until(lambda: os.path.exists(path) and pdf_pages(path), LIMIT, "the printed PDF")
        seconds = time.monotonic() - start
        cpu = cpu_seconds_since(pid, cpu)
        pages = pdf_pages(path)
        if pages != last_page:
            sys.exit(f"printed {pages} pages, not {last_page}")
        return seconds, cpu

    def printing(self):
        few, few_cpu = self.print_pages(3)
        many, many_cpu = self.print_pages(12)
        self.results["print, A4 at 300 dpi, 3 pages (s)"] = few
        self.results["print, A4 at 300 dpi, 12 pages (s)"] = many
        self.results["print, A4 at 300 dpi, a page (s)"] = (many - few) / 9
        self.results["print, A4 at 300 dpi, a page, CPU (s)"] = (many_cpu - few_cpu) / 9


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    program, tool, work = sys.argv[1], sys.argv[2], os.path.abspath(sys.argv[3])
    os.makedirs(work, exist_ok=True)
    document = os.path.join(work, "whole-10k.orvelzip")
    if not os.path.exists(document):
        json_path = os.path.join(work, "whole-10k.json")
        subprocess.run([tool, "generate", *GENERATE, "Fiction", json_path], check=True)
        subprocess.run([tool, "convert", json_path, document], check=True)
    session = ProgramSession(program)
    script = os.path.join(session.run_dir, "dialogs.txt")
    session.arguments.append("--dialog-script=" + script)
    with session:
        try:
            session.driver.set_window_size(1280, 800)
            session.wait_for_welcome()
            bench = Bench(session, work)
            bench.answer(document)
            session.run("ApplicationInterface.toolbarItemClick(window.timelineDocumentId, 'openDoc', false);")
            session.wait_for(
                "!!window.mainApp && document.body.classList.contains('loaded') && "
                "window.mainApp.timeline.flattenedEventList().length >= 10000",
                "the 10,000 events loaded",
                LIMIT,
            )
            with open("/proc/loadavg", encoding="utf-8") as text:
                load = text.read().split()[:3]
            bench.images()
            bench.pdf()
            bench.printing()
            with open("/proc/loadavg", encoding="utf-8") as text:
                load_after = text.read().split()[:3]
        except Exception:
            sys.stderr.write(session.log_tail())
            raise
    print("load average before: %s, after: %s" % (" ".join(load), " ".join(load_after)))
    failed = False
    for name, value in bench.results.items():
        limit = LIMITS.get(name)
        mark = "" if limit is None else ("  (goal < %g: %s)" % (limit, "met" if value < limit else "NOT MET"))
        failed = failed or (limit is not None and value >= limit)
        print("%-62s %10.2f%s" % (name, value, mark))
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
