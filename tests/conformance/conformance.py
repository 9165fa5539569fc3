#!/usr/bin/env python3
"""Runs GCC's own libstdc++ run tests on the bare PC in QEMU and, as the
reference, as 32-bit Linux programs under qemu-i386, and compares them.

The tests come from Debian's gcc-N-source for the g++ that builds the
images, unpacked here into the work folder. Each test is compiled once,
its main renamed and everything else of its own made local, so that many
tests share one program: a bundle, booted once with the bundle's first test
named on the command line. A test that ends the program (abort, a fault, a
hang) is read off the markers bundle_main.cpp prints, and the bundle boots
again after it. Verdicts are the tests' own exit statuses.

Exit status 0 when every test the reference passes also passes on the bare
PC, threads' tests included, and every bundle's program ends with status 0
on both sides after its last test (atexit, static destructors and the
exit-time flush are judged too); 1 otherwise; 2 when the run itself could
not be made.
"""

import argparse
import concurrent.futures
import glob
import os
import random
import re
import shlex
import shutil
import subprocess
import sys

AREAS = ["18_support", "19_diagnostics", "20_util", "21_strings", "22_locale", "23_containers", "24_iterators",
         "25_algorithms", "26_numerics", "27_io", "28_regex", "29_atomics", "30_threads", "chrono"]
# 20_util's time tests, and std/time, make the chrono area.
CHRONO_FOLDERS = re.compile(r"^(20_util/(duration|duration_cast|time_point|time_point_cast|system_clock|"
                            r"steady_clock|high_resolution_clock|chrono)[^/]*/|std/time/)")
ALLOWED_TARGETS = {"c++98", "c++11", "c++14", "c++17", "c++2a", "c++20", "cxx11_abi", "gthreads",
                   "gthreads-timed", "cstdint", "hosted", "std_allocator_new", "atomic-builtins", "random_device",
                   "cxx11-abi", "rand_s", "tls_runtime", "pthread"}
# What opens a file for writing, or makes or removes one: an output file
# stream, a file stream or buffer opened with an output mode, fopen with a
# writing mode, the calls that name a file to make or remove (remove of
# one argument: the algorithm takes three, a list's is a member) and the
# file system's changes. A string stream's out mode touches no file.
WRITES = re.compile(r"\bw?ofstream\b|basic_ofstream|fopen\s*\([^;]*\"[^\"]*[wa+][^\"]*\"|\bfreopen|\btmpnam|"
                    r"\btmpfile|\bmkfifo|\bunlink\s*\(|(?<![.>])\bremove\s*\(\s*[^,()]*(\([^()]*\))?[^,()]*\)|\bfdopen|"
                    r"\bcreat\s*\(|\bO_(WRONLY|RDWR|CREAT)\b|"
                    r"\b(fs|filesystem)::(create_\w+|copy\w*|rename|resize_file|remove\w*|permissions)\s*\(")
FILE_STREAMS = re.compile(r"\b(w?fstream|basic_fstream|w?filebuf|basic_filebuf|stdio_filebuf|stdio_sync_filebuf)\b")
OUTPUT_MODES = re.compile(r"ios(_base)?::(out|app|trunc)\b")
READS_INPUT = re.compile(r"\b(w?cin|stdin)\b")
REPLACES_NEW = re.compile(r"^\s*(void\s*\*?|void)\s*operator\s+(new|delete)(\[\])?\s*\(", re.M)
UTIL_SOURCES = ["testsuite_hooks.cc", "testsuite_allocator.cc", "testsuite_character.cc"]
MAX_FILES_PER_BUNDLE = 48


def fail_run(message):
    print(f"conformance: {message}", file=sys.stderr)
    sys.exit(2)


def unpack_suite(work, subset):
    """The testsuite folder, unpacked once: whole, or for a subset only its
    tests, the shared code (util) and the data files, thousands of files
    fewer to write. The marker says what was unpacked."""
    version = subprocess.run(["g++", "-dumpversion"], capture_output=True, text=True, check=True).stdout.strip()
    major = version.split(".")[0]
    suite = os.path.join(work, "suite")
    marker = os.path.join(suite, ".unpacked")
    folders = ["*"] if subset is None else ["util/*", "data/*"] + sorted(subset)
    if os.path.exists(marker) and open(marker).read() == "\n".join(folders) + "\n":
        return suite, major
    tarballs = glob.glob(f"/usr/src/gcc-{major}/gcc-*.tar.*")
    if not tarballs:
        fail_run(f"no /usr/src/gcc-{major}/gcc-*.tar.*: install the Debian package gcc-{major}-source")
    shutil.rmtree(suite, ignore_errors=True)
    os.makedirs(suite)
    # gcc-N.M.P/libstdc++-v3/testsuite/...: the testsuite folder's content.
    subprocess.run(["tar", "-xf", tarballs[0], "-C", suite, "--wildcards", "--strip-components=3"]
                   + [f"*/libstdc++-v3/testsuite/{folder}" for folder in folders], check=True)
    with open(marker, "w") as written:
        written.write("\n".join(folders) + "\n")
    return suite, major


def area_of(relative):
    if CHRONO_FOLDERS.match(relative):
        return "chrono"
    top = relative.split("/")[0]
    return top if top in AREAS else None


def directives(text):
    return re.findall(r"\{\s*(dg-[\w-]+)\s*(.*?)\s*\}\s*$", text, re.M)


def standard_for(selector):
    """The -std for a dg-do's target selector, or None when it is not one
    of the plain C++ levels."""
    found = re.fullmatch(r"\{\s*target\s+(c\+\+\w+)\s*\}", selector.strip())
    if not selector.strip():
        return "gnu++17"
    if not found:
        return None
    level = found.group(1)
    return "gnu++20" if level in ("c++2a", "c++20") else ("gnu++17" if level in ("c++98", "c++11", "c++14", "c++17") else None)


def applies_here(selector):
    """Whether a directive's target selector takes in a 32-bit Linux PC
    with threads; the plain ones only."""
    found = re.fullmatch(r"\{\s*target\s+(.*?)\s*\}", selector.strip())
    here = {"*-*-*", "*-*-linux*", "*-*-gnu*", "pthread", "i?86-*-*", "i?86-*-linux*"}
    return found is not None and any(word in here for word in found.group(1).replace("{", " ").replace("}", " ").split())


def examine(suite, relative):
    """(options, None) for a test this run can use, or (None, reason)."""
    with open(os.path.join(suite, relative), errors="replace") as source:
        text = source.read()
    standard = "gnu++17"
    options = []
    for name, argument in directives(text):
        if name == "dg-do":
            words = argument.split(None, 1)
            if not words or words[0] != "run":
                return None, "not a run test"
            standard = standard_for(words[1] if len(words) > 1 else "")
            if standard is None:
                return None, "runs only for some targets"
        elif name in ("dg-options", "dg-additional-options"):
            quoted = re.fullmatch(r'"([^"]*)"\s*(.*)', argument)
            if not quoted:
                return None, f"{name} {argument}"
            if quoted.group(2) and not applies_here(quoted.group(2)):
                continue
            for option in quoted.group(1).split():
                if option.startswith("-std="):
                    standard = option[5:]
                elif option.startswith("-l") or option in ("-pthread",):
                    continue
                elif re.match(r"-[DUfWOgm]|-pedantic|-ansi", option):
                    options.append(option)
                else:
                    return None, f"asks for the option {option}"
        elif name == "dg-require-namedlocale":
            return None, "needs a named locale"
        elif name.startswith("dg-require") and name != "dg-require-effective-target":
            if name not in ("dg-require-cstdint", "dg-require-gthreads", "dg-require-atomic-builtins",
                            "dg-require-time", "dg-require-cmath", "dg-require-fileio", "dg-require-sleep",
                            "dg-require-gthreads-timed", "dg-require-thread-fence", "dg-require-sched-yield"):
                return None, f"needs {name[len('dg-require-'):]}"
        elif name == "dg-require-effective-target":
            if any(word not in ALLOWED_TARGETS for word in argument.split()):
                return None, f"needs {argument}"
        elif name in ("dg-add-options", "dg-additional-sources", "dg-shouldfail", "dg-xfail-run-if", "dg-skip-if"):
            return None, f"{name} {argument}".strip()
    if "main" not in text:
        return None, "not a run test"
    if WRITES.search(text) or (FILE_STREAMS.search(text) and OUTPUT_MODES.search(text)):
        return None, "writes files: the boot medium is read-only"
    if READS_INPUT.search(text):
        return None, "reads standard input"
    if REPLACES_NEW.search(text):
        return None, "replaces operator new or delete: cannot share a program"
    if "22_locale" in relative and re.search(r'locale\s*\(\s*"[^"C]', text):
        return None, "needs a named locale"
    return ["-std=" + standard] + options, None


def choose(suite, per_area, seed, subset):
    everything = []
    for relative in sorted(glob.glob("**/*.cc", root_dir=suite, recursive=True)):
        area = area_of(relative)
        if area is not None:
            everything.append((area, relative))
    refused = {}
    usable = {area: [] for area in AREAS}
    wanted = None if subset is None else set(subset)
    for area, relative in everything:
        if wanted is not None and relative not in wanted:
            continue
        options, reason = examine(suite, relative)
        if reason is not None:
            refused[reason] = refused.get(reason, 0) + 1
            if wanted is not None:
                fail_run(f"{relative}: the subset's test cannot run here: {reason}")
            continue
        usable[area].append((relative, options))
    if wanted is not None:
        missing = wanted - {relative for tests in usable.values() for relative, _ in tests}
        if missing:
            fail_run(f"not in this suite: {' '.join(sorted(missing))}")
    chosen = []
    generator = random.Random(seed)
    for area in AREAS:
        tests = usable[area]
        if wanted is None and len(tests) > per_area:
            tests = sorted(generator.sample(tests, per_area))
        chosen.extend((area, relative, options) for relative, options in tests)
    return chosen, refused


def compile_all(suite, work, chosen, jobs):
    objects = os.path.join(work, "objects")
    os.makedirs(objects, exist_ok=True)
    compiler = ["ccache", "g++"] if shutil.which("ccache") else ["g++"]
    # Compiled in the work folder, its paths made relative for ccache: the
    # same test compiled in another work folder (another build, a fresh
    # clone) is found in the cache.
    cached = dict(os.environ, CCACHE_BASEDIR=work, CCACHE_NOHASHDIR="1")
    common = ["-m32", "-march=i686", "-fno-pie", "-O2", "-g0", "-D_GNU_SOURCE", '-DLOCALEDIR="."',
              "-I", os.path.join(suite, "util"), "-w"]

    def one(index):
        area, relative, options = chosen[index]
        plain = os.path.join(objects, f"t{index}.o")
        merged = os.path.join(objects, f"t{index}.local.o")

        def step(command):
            done = subprocess.run(command, capture_output=True, text=True, cwd=work, env=cached)
            return None if done.returncode == 0 else (done.stderr.strip().splitlines() or ["?"])[-1]

        # The test's own names hidden, then local once its comdat groups
        # are plain sections: nothing of one test meets another's. Its main
        # (main, however declared, returns 0 at its end) gets a global
        # second name.
        error = (step(compiler + common + options + ["-fvisibility=hidden", "-c", os.path.join(suite, relative),
                                                     "-o", plain])
                 or step(["ld", "-m", "elf_i386", "-r", "--force-group-allocation", plain, "-o", merged]))
        if error:
            return index, None, error
        symbols = subprocess.run(["readelf", "-sW", merged], capture_output=True, text=True).stdout
        found = re.search(r"^\s*\d+:\s+([0-9a-f]+)\s+\d+\s+FUNC\s+GLOBAL\s+\w+\s+(\d+)\s+main$", symbols, re.M)
        if not found:
            return index, None, "no main"
        sections = subprocess.run(["readelf", "-SW", merged], capture_output=True, text=True).stdout
        section = re.search(rf"^\s*\[\s*{found.group(2)}\]\s+(\S+)", sections, re.M).group(1)
        error = step(["objcopy", "--localize-hidden", "--add-symbol",
                      f"conformance_main_{index}={section}:0x{found.group(1)},global,function", merged])
        return index, merged, error

    results = [None] * len(chosen)
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        for index, result, error in pool.map(one, range(len(chosen))):
            results[index] = (result, error)
    utilities = []
    for source in UTIL_SOURCES:
        target = os.path.join(objects, source + ".o")
        subprocess.run(compiler + common + ["-std=gnu++17", "-c", os.path.join(suite, "util", source), "-o", target],
                       check=True, cwd=work, env=cached)
        utilities.append(target)
    return results, utilities


def write_table(path, count):
    """The bundle's table of count tests, each main as a C function: one
    declared without parameters ignores those it is given."""
    with open(path, "w") as table:
        for index in range(count):
            table.write(f'extern "C" int conformance_main_{index}(int, char**);\n')
        table.write(f'extern "C" const int conformanceTestCount = {count};\n')
        table.write('extern "C" int conformanceRunTest(int index, int argc, char** argv)\n{\n'
                    "    switch (index) {\n")
        for index in range(count):
            table.write(f"    case {index}: return conformance_main_{index}(argc, argv);\n")
        table.write("    default: return 1;\n    }\n}\n")


def renamed(path, test, place, folder):
    """The test's object with its main named after its place in the bundle,
    and what it still shares with others weak: the library's templates and
    their static locals (GNU unique symbols, which would clash), one copy
    of each kept."""
    out = os.path.join(folder, f"t{place}.o")
    symbols = subprocess.run(["readelf", "-sW", path], capture_output=True, text=True, check=True).stdout
    shared = os.path.join(folder, f"t{place}.weak")
    with open(shared, "w") as listing:
        for line in symbols.splitlines():
            words = line.split()
            # Defined (not UND), global or unique: the references stay strong.
            if len(words) == 8 and words[4] in ("GLOBAL", "UNIQUE") and words[6] != "UND":
                listing.write(words[7] + "\n")
    subprocess.run(["objcopy", f"--redefine-sym=conformance_main_{test}=conformance_main_{place}",
                    f"--weaken-symbols={shared}", path, out], check=True)
    return out


def link_bundle(folder, args, entries, utilities):
    """Links one bundle twice: the bare PC's image and the Linux program.
    entries: (test number, object) per test, in the bundle's order."""
    with open(os.path.join(args.image_build, "CMakeFiles", "conformance-bundle.dir", "link.txt")) as text:
        bare_link = shlex.split(text.read().strip())
    output = bare_link.index("-o")
    os.makedirs(folder, exist_ok=True)
    driver = os.path.join(folder, "linux_main.o")
    subprocess.run(["g++", "-m32", "-O2", "-c", os.path.join(args.source, "linux_main.cpp"), "-o", driver], check=True)
    bundle_main = os.path.join(folder, "bundle_main.o")
    subprocess.run(["g++", "-m32", "-O2", "-std=gnu++20", "-c", os.path.join(args.source, "bundle_main.cpp"), "-o",
                    bundle_main], check=True)
    objects = [renamed(path, test, place, folder) for place, (test, path) in enumerate(entries)]
    table = os.path.join(folder, "table.cpp")
    write_table(table, len(entries))
    table_object = table + ".o"
    subprocess.run(["g++", "-m32", "-O2", "-c", table, "-o", table_object], check=True)
    extra = objects + [table_object] + utilities
    elf = os.path.join(folder, "bundle.elf")
    command = bare_link[:output] + extra + ["-o", elf] + bare_link[output + 2:]
    linked = subprocess.run(command, cwd=args.image_build, capture_output=True, text=True)
    if linked.returncode != 0:
        fail_run(f"{folder}: the image did not link:\n{linked.stderr[-3000:]}")
    linux = os.path.join(folder, "bundle-linux")
    linked = subprocess.run(["g++", "-m32", "-static", "-no-pie", driver, bundle_main] + extra + ["-o", linux],
                            capture_output=True, text=True)
    if linked.returncode != 0:
        fail_run(f"{folder}: the Linux program did not link:\n{linked.stderr[-3000:]}")
    return elf, linux


MARK = re.compile(r"^@@ (begin|end|done) (\d+)(?: (-?\d+))?$")


def read_marks(text, results, first):
    """Fills results[index] = (status or None, output) from a run's text;
    the index of a test that began and never ended, or None when the
    bundle finished (done), or -1 when it never got past first."""
    current = None
    lines = []
    began = None
    for line in text.replace("\r", "").split("\n"):
        mark = MARK.match(line)
        if not mark:
            if current is not None:
                lines.append(line)
            continue
        kind, index = mark.group(1), int(mark.group(2))
        if kind == "begin":
            current, lines, began = index, [], index
        elif kind == "end":
            results[index] = (int(mark.group(3)), "\n".join(lines).strip())
            current = None
        else:
            return None, []
    return began, lines


def run_bundle(members, launch, limit, first=0):
    """Each test's (status, output) from first on: runs the bundle from
    there, and again after any test that ended it; and the program's exit
    status once its last test was done (None when no run got that far)."""
    results = {}
    end = first + len(members)
    final = None
    while first < end:
        text, status, reason = launch(first)
        unfinished, lines = read_marks(text, results, first)
        if unfinished is None and reason is None:
            final = status
            break
        if unfinished is None or unfinished < first or unfinished in results:
            # The program ended before the next test began.
            results[first] = (None, f"no test ran: {reason or 'ended with ' + str(status)}")
            first += 1
            continue
        tail = "\n".join(line for line in lines if line.strip())
        # A test may end the program itself (exit in a terminate handler):
        # its status is then the program's.
        results[unfinished] = (status if status is not None and reason in (None, f"exit status {status}") else None,
                               (tail + "\n" if tail else "") + (reason or f"ended with status {status}"))
        first = unfinished + 1
    return [results.get(index, (None, "never ran")) for index in range(end - len(members), end)], final


def bare_launcher(args, elf, files, serial):
    def launch(first):
        command = [args.run_qemu, "--image", elf, "--append", str(first), "--no-display", "--serial", serial,
                   "--until", "halt", "--timeout", str(args.timeout), "--icount", "--memory", str(args.memory)]
        for host, name in files:
            command += ["--file", f"{host}:/{name}"]
        done = subprocess.run(command, capture_output=True, text=True)
        text = open(serial, errors="replace").read() if os.path.exists(serial) else ""
        ended = re.search(r"conformance-bundle: exit status (\d+)", text)
        reason = None
        if done.returncode != 0:
            reason = "the machine never halted: " + (done.stderr.strip().splitlines() or ["?"])[-1]
        status = int(ended.group(1)) if ended else None
        if reason is None and ended and "@@ done" not in text:
            reason = f"exit status {status}"
        return text, status, reason
    return launch


def linux_launcher(args, program, folder):
    """Runs the Linux program from test first on."""
    def launch(first):
        try:
            done = subprocess.run(["qemu-i386", program, str(first)],
                                  cwd=folder, capture_output=True, timeout=args.timeout)
            text = done.stdout.decode(errors="replace") + done.stderr.decode(errors="replace")
            status = done.returncode if done.returncode >= 0 else 128 - done.returncode
            reason = None if "@@ done" in text else f"exit status {status}"
            return text, status, reason
        except subprocess.TimeoutExpired as expired:
            text = (expired.stdout or b"").decode(errors="replace")
            return text, None, f"still running after {args.timeout} s"
    return launch


def main():
    sys.stdout.reconfigure(line_buffering=True)
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--work", required=True, help="folder for the suite and the builds")
    parser.add_argument("--image-build", required=True, help="the images' build folder (link.txt)")
    parser.add_argument("--run-qemu", required=True, help="scripts/run-qemu.sh")
    parser.add_argument("--source", default=os.path.dirname(os.path.abspath(__file__)))
    parser.add_argument("--per-area", type=int, default=30, help="tests drawn from each area")
    parser.add_argument("--seed", type=int, default=12)
    parser.add_argument("--subset", help="a file naming the tests to run, one a line, instead of a sample")
    parser.add_argument("--bundle-size", type=int, default=60)
    parser.add_argument("--timeout", type=int, default=300, help="seconds a boot or run may take")
    parser.add_argument("--jobs", type=int, default=2)
    # Some tests build strings of 40 MB and more (Linux: 150 MB at most).
    parser.add_argument("--memory", type=int, default=256, help="the bare PC's memory in MiB")
    args = parser.parse_args()
    for tool in ("qemu-i386", "ld", "objcopy", "nm"):
        if shutil.which(tool) is None:
            fail_run(f"{tool} is not installed (qemu-user, binutils)")
    args.work = os.path.abspath(args.work)
    args.run_qemu = os.path.abspath(args.run_qemu)
    os.makedirs(args.work, exist_ok=True)
    subset = None
    if args.subset:
        with open(args.subset) as listing:
            subset = [line.strip() for line in listing if line.strip() and not line.startswith("#")]
    suite, major = unpack_suite(args.work, subset)
    chosen, refused = choose(suite, args.per_area, args.seed, subset)
    print(f"conformance: {len(chosen)} tests from gcc-{major}-source"
          + ("" if subset else f", seed {args.seed}, {args.per_area} an area at most"))
    for reason, count in sorted(refused.items(), key=lambda item: -item[1]):
        print(f"  left out: {count} {reason}")
    compiled_results, utilities = compile_all(suite, args.work, chosen, args.jobs)
    compiled = {}
    outcome = {}
    endings = []
    for index, (result, error) in enumerate(compiled_results):
        if result is None or error is not None:
            outcome[index] = ("does not compile", error)
        else:
            compiled[index] = result
    # Bundles of tests, none with more data files than the medium takes.
    data = os.path.join(suite, "data")
    data_names = sorted(os.listdir(data)) if os.path.isdir(data) else []
    bundles = []
    current, current_files = [], set()
    for index in sorted(compiled):
        with open(os.path.join(suite, chosen[index][1]), errors="replace") as source:
            text = source.read()
        needed = {name for name in data_names if name in text}
        if current and (len(current) >= args.bundle_size or len(current_files | needed) > MAX_FILES_PER_BUNDLE):
            bundles.append((current, current_files))
            current, current_files = [], set()
        current.append(index)
        current_files |= needed
    if current:
        bundles.append((current, current_files))
    # Each bundle's table counts from 0.
    made = [link_bundle(os.path.join(args.work, f"bundle{number}"), args, [(index, compiled[index]) for index in members],
                        utilities)
            for number, (members, _) in enumerate(bundles)]
    print(f"conformance: {len(compiled)} compiled, in {len(bundles)} bundles")
    for number, (members, files) in enumerate(bundles):
        elf, linux = made[number]
        folder = os.path.join(args.work, f"run{number}")
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        for name in files:
            shutil.copy(os.path.join(data, name), folder)
        host_files = [(os.path.join(data, name), name) for name in sorted(files)]
        reference, linux_end = run_bundle(members, linux_launcher(args, linux, folder), args.timeout)
        bare, bare_end = run_bundle(members, bare_launcher(args, elf, host_files, os.path.join(folder, "com1")),
                                    args.timeout)
        for side, status in (("Linux", linux_end), ("the bare PC", bare_end)):
            if status not in (0, None):
                endings.append(f"bundle {number} ({', '.join(chosen[index][1] for index in members[-3:])}, ...): "
                               f"on {side} the program ended with status {status} after its last test")
        for place, index in enumerate(members):
            outcome[index] = (reference[place], bare[place])
    return report(suite, chosen, outcome, subset is not None, endings)


def report(suite, chosen, outcome, every_reference_passes, endings):
    counts = {area: [0, 0, 0] for area in AREAS}  # tests, Linux passes, bare passes
    wrong = len(endings)
    lines = [f"  DIFFERENCE {ending}" for ending in endings]
    for index, (area, relative, _) in enumerate(chosen):
        counts[area][0] += 1
        result = outcome[index]
        if result[0] == "does not compile":
            wrong += 1
            lines.append(f"  DIFFERENCE {relative}: does not compile: {result[1]}")
            continue
        (linux_status, linux_output), (bare_status, bare_output) = result
        linux_passed, bare_passed = linux_status == 0, bare_status == 0
        counts[area][1] += linux_passed
        counts[area][2] += bare_passed
        last = (bare_output.strip().splitlines() or ["(no output)"])[-3:]
        if linux_passed and not bare_passed:
            wrong += 1
            lines.append(f"  DIFFERENCE {relative}: passes on Linux; the bare PC: {' | '.join(last)}")
        elif bare_passed and not linux_passed:
            lines.append(f"  difference {relative}: passes on the bare PC only; Linux: "
                         f"{' | '.join((linux_output.strip().splitlines() or ['(no output)'])[-3:])}")
        elif not linux_passed:
            if every_reference_passes:
                wrong += 1
            lines.append(f"  both fail  {relative}: Linux status {linux_status}, the bare PC: {' | '.join(last)}")
    print(f"{'area':<14} {'tests':>5} {'Linux':>6} {'bare PC':>8}")
    total = [0, 0, 0]
    for area in AREAS:
        row = counts[area]
        total = [a + b for a, b in zip(total, row)]
        print(f"{area:<14} {row[0]:>5} {row[1]:>6} {row[2]:>8}")
    print(f"{'all':<14} {total[0]:>5} {total[1]:>6} {total[2]:>8}")
    for line in lines:
        print(line)
    if wrong:
        print(f"conformance: {wrong} tests or bundles where the bare PC falls short of Linux")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
