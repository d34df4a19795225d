#!/usr/bin/env python3
"""What bitfield! costs the compiler, against code written without it.

For N declarations of 8 fields each (every bit-span form and every field
option represented), four crates are generated under a scratch directory:

  macro        the declarations through `bitfield!`
  floor        the code that `bitfield-expand expand` prints for each of
               them, written out: the same items with no macro at all
  passthrough  each expansion of the floor wrapped in `passthrough! { ... }`,
               a dependency-free macro that rebuilds its input token by
               token: what handing those tokens to the compiler costs
  syn          each expansion wrapped in `synmacro! { ... }`, a small macro
               that parses the struct with syn and re-emits it with quote

(with `--extra reparse`, a fifth: each expansion inside `reparse! { ... }`,
which prints its input and parses the text back in one call), and measured,
every system in turn in every round, medians reported:

  1. `cargo check` after a touch of the crate's source, the macro crates
     already built;
  2. the compiler's own phase times (`cargo rustc -- -Ztime-passes`, on the
     same stable compiler with RUSTC_BOOTSTRAP=1 for the one crate measured:
     Debian's proc-macro2 1.0.47 no longer builds on a current nightly):
     `expand_crate`, the time spent expanding macros, set against the
     floor's, which has none to expand;
  3. a clean `cargo build` of a crate with one declaration (empty target
     directory), dev and release profiles, wall and CPU time (user + system
     of every process that cargo starts).

Ratios are taken between the numbers of the same run. Nothing is written
outside the scratch directory and the cargo home, both under target/.
"""

import argparse
import concurrent.futures
import os
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
BENCH = Path(__file__).resolve().parent
CARGO_CONFIG = """[source.crates-io]
replace-with = "debian"
[source.debian]
directory = "/usr/share/cargo/registry"
[net]
offline = true
"""

SYSTEMS = ("macro", "floor", "passthrough", "syn")
# Systems that wrap each printed expansion in a macro of bench/compile-time:
# (crate directory, crate name, macro name).
WRAPPERS = {
    "passthrough": ("passthrough", "passthrough", "passthrough"),
    "syn": ("synmacro", "synmacro", "synmacro"),
    # Not measured by default (--extra reparse): the expansion printed and
    # parsed back in one call, the other way for a macro to hand tokens over.
    "reparse": ("passthrough", "passthrough", "reparse"),
}

# Conversion types of the field options, shared by every generated crate.
PRELUDE = """\
#![allow(dead_code)]

#[derive(Debug, Clone, Copy, PartialEq, Eq)]
pub enum Mode {
    Off,
    Slow,
    Fast,
}

impl TryFrom<u8> for Mode {
    type Error = u8;
    fn try_from(raw: u8) -> Result<Self, u8> {
        match raw {
            0 => Ok(Mode::Off),
            1 => Ok(Mode::Slow),
            2 => Ok(Mode::Fast),
            other => Err(other),
        }
    }
}

impl From<Mode> for u8 {
    fn from(mode: Mode) -> u8 {
        mode as u8
    }
}

#[derive(Debug, Clone, Copy, PartialEq, Eq)]
pub struct Level(u8);

impl TryFrom<u8> for Level {
    type Error = u8;
    fn try_from(raw: u8) -> Result<Self, u8> {
        if raw < 10 { Ok(Level(raw)) } else { Err(raw) }
    }
}

impl TryFrom<Level> for u8 {
    type Error = ::core::convert::Infallible;
    fn try_from(level: Level) -> Result<u8, Self::Error> {
        Ok(level.0)
    }
}

#[derive(Debug, Clone, Copy, PartialEq, Eq)]
pub struct Even(u8);

impl ::morvane::UnsafeFrom<u8> for Even {
    unsafe fn unsafe_from(raw: u8) -> Self {
        Even(raw)
    }
}

impl ::morvane::UnsafeFrom<Even> for u8 {
    unsafe fn unsafe_from(even: Even) -> u8 {
        even.0
    }
}

impl From<Even> for u8 {
    fn from(even: Even) -> u8 {
        even.0
    }
}

#[derive(Debug, Clone, Copy, PartialEq, Eq)]
pub struct Raw(u8);

impl From<u8> for Raw {
    fn from(raw: u8) -> Self {
        Raw(raw)
    }
}

impl From<Raw> for u8 {
    fn from(raw: Raw) -> u8 {
        raw.0
    }
}
"""

# Two shapes of declaration, taken in turn. Between them every span form
# (bit, range, inclusive range, start and count, `..`) and every field
# option (get, set, try_get, try_set, try_both, try, unsafe_get,
# unsafe_set, unsafe_both, unsafe, read_only/ro, write_only/wo, a bare type,
# none) occurs, with doc comments, attributes and visibilities.
SHAPES = (
    (
        "/// Register {i}: the first layout.\n#[derive(Clone, Copy)]\n"
        "pub struct Reg{i}(pub u64): Debug, FromRaw, IntoRaw, DerefRaw",
        [
            "/// The enable bit.\npub flag: bool @ 0",
            "pub low: u8 [try Mode] @ 1..5",
            "pub mode: u8 [try_get Mode, set Mode] @ 5..=7",
            "pub(crate) count: u16 [get u32, try_set u32] @ 8; 10",
            "pub level: u8 [try_both Level] @ 18..22",
            "pub even: u8 [unsafe_both Even] @ 24..=31",
            "/// Set by the device.\n#[doc(alias = \"st\")]\npub status: u8 [read_only] @ 32; 8",
            "pub word: u32 [wo] @ ..",
        ],
    ),
    (
        "/// Register {i}: the second layout.\n#[derive(Clone, Copy)]\n"
        "pub struct Reg{i}(u64): IntoRaw, Debug",
        [
            "pub flag: bool [ro] @ 63",
            "pub low: u8 [Raw] @ 1..5",
            "pub mode: u8 [unsafe Even] @ 5..=7",
            "pub(crate) count: u16 [unsafe_get u16, set u8] @ 8; 10",
            "/// Written only.\npub level: u8 [write_only, unsafe_set Even] @ 18..22",
            "pub even: u8 [get Raw, try_set u16] @ 24..=31",
            "status: u8 [wo] @ 32; 8",
            "pub word: u32 @ ..",
        ],
    ),
)


def declaration(i):
    """The input of the i-th `bitfield!` invocation (between its braces)."""
    header, fields = SHAPES[i % len(SHAPES)]
    body = "".join(f"    {field},\n" for field in fields)
    return header.format(i=i) + " {\n" + body + "}\n"


def log(message):
    print(message, file=sys.stderr, flush=True)


def run(command, cwd=None, env=None, check=True):
    result = subprocess.run(command, cwd=cwd, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    if check and result.returncode != 0:
        raise RuntimeError(f"`{' '.join(map(str, command))}` failed:\n{result.stderr[-4000:]}")
    return result


# ---------------------------------------------------------------- setup


def cargo_env(cargo_home):
    cargo_home.mkdir(parents=True, exist_ok=True)
    config = cargo_home / "config.toml"
    if not config.exists():
        config.write_text(CARGO_CONFIG)
    env = dict(os.environ)
    env["CARGO_HOME"] = str(cargo_home)
    # Flags of the caller's environment would change what is measured.
    for var in ("RUSTFLAGS", "CARGO_ENCODED_RUSTFLAGS", "CARGO_BUILD_RUSTFLAGS", "RUSTC_WRAPPER", "CARGO_TARGET_DIR"):
        env.pop(var, None)
    return env


# What the macro crate, its runtime and bitfield-expand are built from.
SNAPSHOT_ITEMS = ("Cargo.toml", "build.rs", "CMakeLists.txt", "README.md", "src", "tools", "support",
                  "bench/compile-time/passthrough", "bench/compile-time/synmacro")


def snapshot(source, destination):
    """A copy of the repository's macro crates, runtime and tools, so that the
    crates measured and the printed expansions come from one state of the
    sources, and edits made to the working tree during a run rebuild nothing.
    The copy is replaced only when the sources differ from it."""
    staging = destination.with_name(destination.name + ".new")
    shutil.rmtree(staging, ignore_errors=True)
    staging.mkdir(parents=True)
    for item in SNAPSHOT_ITEMS:
        path = source / item
        (staging / item).parent.mkdir(parents=True, exist_ok=True)
        if path.is_dir():
            shutil.copytree(path, staging / item, ignore=shutil.ignore_patterns("target", "*.stderr.new"))
        elif path.exists():
            shutil.copy2(path, staging / item)
    if destination.exists() and same_tree(staging, destination):
        shutil.rmtree(staging)
    else:
        shutil.rmtree(destination, ignore_errors=True)
        staging.rename(destination)
    return destination


def same_tree(a, b):
    files_a = sorted(p.relative_to(a) for p in a.rglob("*") if p.is_file())
    files_b = sorted(p.relative_to(b) for p in b.rglob("*") if p.is_file())
    return files_a == files_b and all((a / f).read_bytes() == (b / f).read_bytes() for f in files_a)


def build_expander(source, build_dir):
    """Builds bitfield-expand (release) from `source` and returns its path."""
    run(["cmake", "-S", source, "-B", build_dir, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release", "-DMORVANE_TESTS=OFF"])
    run(["cmake", "--build", build_dir, "--target", "bitfield-expand"])
    return build_dir / "bitfield-expand"


def expansions(expander, count, scratch):
    """The printed expansion of each of the first `count` declarations."""
    work = scratch / "declarations"
    work.mkdir(parents=True, exist_ok=True)

    def expand(i):
        path = work / f"decl{i}.rs"
        path.write_text(declaration(i))
        result = run([expander, "expand", path], check=False)
        if result.returncode != 0:
            raise RuntimeError(f"bitfield-expand rejects declaration {i}: {result.stdout}{result.stderr}")
        return result.stdout

    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 4) as pool:
        return list(pool.map(expand, range(count)))


def toml_path(path):
    return '"' + str(path).replace("\\", "\\\\").replace('"', '\\"') + '"'


def write_crate(directory, name, system, count, expanded, macro_crate):
    """A crate of `count` declarations in the form of `system`, with the macro
    crate and its runtime taken from `macro_crate`."""
    deps = [f"morvane = {{ path = {toml_path(macro_crate / 'support' / 'morvane')} }}"]
    if system == "macro":
        deps.append(f"morvane-macros = {{ path = {toml_path(macro_crate)} }}")
        header = "use morvane_macros::bitfield;\n"
        items = [f"bitfield! {{\n{declaration(i)}}}\n" for i in range(count)]
    elif system == "floor":
        header = ""
        items = expanded[:count]
    else:
        directory_name, crate, wrapper = WRAPPERS[system]
        path = macro_crate / BENCH.relative_to(ROOT) / directory_name
        deps.append(f"{crate} = {{ path = {toml_path(path)} }}")
        header = f"use {crate}::{wrapper};\n"
        items = [f"{wrapper}! {{\n{text}}}\n" for text in expanded[:count]]

    (directory / "src").mkdir(parents=True, exist_ok=True)
    manifest = (
        f'[package]\nname = "{name}"\nversion = "0.0.0"\nedition = "2021"\npublish = false\n\n'
        "[dependencies]\n" + "\n".join(deps) + "\n\n[workspace]\n"
    )
    write_if_changed(directory / "Cargo.toml", manifest)
    write_if_changed(directory / "src" / "lib.rs", PRELUDE + header + "\n" + "\n".join(items))


def write_if_changed(path, text):
    if not path.exists() or path.read_text() != text:
        path.write_text(text)


def touch(crate):
    os.utime(crate / "src" / "lib.rs")


# ---------------------------------------------------------- measurements


def timed(command, cwd, env):
    """Wall seconds and CPU seconds (user + system of all children) of one command."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    result = subprocess.run(command, cwd=cwd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    wall = time.perf_counter() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    if result.returncode != 0:
        raise RuntimeError(f"`{' '.join(map(str, command))}` failed in {cwd}:\n{result.stderr[-4000:]}")
    return wall, cpu


def time_passes(crate, target, env):
    """The compiler's phase times of one check build of the crate, by phase name."""
    touch(crate)
    command = ["cargo", "rustc", "--lib", "--profile", "check", "--quiet", "--target-dir", target,
               "--", "-Ztime-passes"]
    result = run(command, cwd=crate, env=dict(env, RUSTC_BOOTSTRAP="1"))
    phases = {}
    for line in result.stderr.splitlines():
        # time:   0.349; rss:   43MB ->   53MB (   +9MB)	expand_crate
        if line.startswith("time:") and ";" in line:
            seconds = float(line[len("time:"):line.index(";")])
            name = line.split()[-1]
            phases[name] = phases.get(name, 0.0) + seconds
    return phases


def median(values):
    return statistics.median(values) if values else float("nan")


def ratio(a, b):
    return a / b if b else float("nan")


def check_round_robin(crates, target, env, runs):
    """Median wall and CPU seconds of `cargo check` after a touch, per system."""
    walls = {system: [] for system in crates}
    cpus = {system: [] for system in crates}
    for _ in range(runs):
        for system, crate in crates.items():
            touch(crate)
            wall, cpu = timed(["cargo", "check", "--quiet", "--target-dir", target], crate, env)
            walls[system].append(wall)
            cpus[system].append(cpu)
    return {s: median(v) for s, v in walls.items()}, {s: median(v) for s, v in cpus.items()}


# Phases read from -Ztime-passes: macro expansion, the parse of the source
# text (which the floor pays for the code that the macros make as tokens),
# and the whole compilation.
PHASES = ("expand_crate", "parse_crate", "total")


def passes_round_robin(crates, target, env, runs):
    """Median seconds of each of PHASES, per phase and system."""
    samples = {phase: {system: [] for system in crates} for phase in PHASES}
    for _ in range(runs):
        for system, crate in crates.items():
            phases = time_passes(crate, target, env)
            for phase in PHASES:
                samples[phase][system].append(phases.get(phase, float("nan")))
    return {phase: {s: median(v) for s, v in by_system.items()} for phase, by_system in samples.items()}


def clean_builds(crates, scratch, env, runs):
    """Median wall and CPU seconds of a clean build, per (system, profile)."""
    results = {}
    for profile in ("dev", "release"):
        samples = {system: ([], []) for system in crates}
        for _ in range(runs):
            for system, crate in crates.items():
                target = Path(tempfile.mkdtemp(prefix=f"clean-{system}-", dir=scratch))
                try:
                    command = ["cargo", "build", "--quiet", "--target-dir", target]
                    if profile == "release":
                        command.append("--release")
                    wall, cpu = timed(command, crate, env)
                finally:
                    shutil.rmtree(target, ignore_errors=True)
                samples[system][0].append(wall)
                samples[system][1].append(cpu)
        for system, (walls, cpus) in samples.items():
            results[(system, profile)] = (median(walls), median(cpus))
    return results


# ------------------------------------------------------------- reporting


def verdict(ok):
    return "met" if ok else "NOT met"


def header(systems, columns):
    """The heading of a table with one column per system, then `columns`."""
    print(f"{'N':>6} {'':>6} " + " ".join(f"{s:>12}" for s in systems) + "".join(f" {c:>12}" for c in columns))


def row(n, label, values, extras, unit=""):
    """A table line: seconds per system, then the derived numbers `extras`."""
    print(f"{n:>6} {label:>6} " + " ".join(f"{v:>12.3f}" for v in values)
          + "".join(f" {e:>{12 - len(unit)}.3f}{unit}" for e in extras), flush=True)


def first_builds(what, n, crates, build):
    """Builds every crate once, so that the rounds after measure a rebuild."""
    log(f"{what} N={n}: first builds")
    for crate in crates.values():
        build(crate)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--sizes", default="100,500,2000", help="declaration counts, comma-separated")
    parser.add_argument("--runs", type=int, default=5, help="rounds of each timing (median taken)")
    parser.add_argument("--clean-runs", type=int, default=3, help="rounds of each clean build")
    parser.add_argument("--scratch", type=Path, default=ROOT / "target" / "bench-compile-time")
    parser.add_argument("--expander", type=Path, help="a built bitfield-expand (default: built from the snapshot)")
    parser.add_argument("--extra", default="", help="systems measured besides the four: reparse")
    parser.add_argument("--skip", default="", help="parts to leave out: check, passes, clean (comma-separated)")
    args = parser.parse_args()

    sizes = [int(n) for n in args.sizes.split(",") if n]
    skip = {part for part in args.skip.split(",") if part}
    extra = [system for system in args.extra.split(",") if system]
    for system in extra:
        if system not in WRAPPERS or system in SYSTEMS:
            parser.error(f"unknown extra system {system!r}")
    systems = list(SYSTEMS) + extra
    others = [system for system in systems if system != "floor"]
    scratch = args.scratch.resolve()
    scratch.mkdir(parents=True, exist_ok=True)
    env = cargo_env(ROOT / "target" / "cargo-home")
    stable_target = scratch / "target-stable"
    passes_target = scratch / "target-passes"

    macro_crate = snapshot(ROOT, scratch / "morvane-macros")
    expander = args.expander or build_expander(macro_crate, scratch / "build-expand")
    log(f"expanding {max(sizes)} declarations with {expander}")
    expanded = expansions(expander, max(sizes), scratch)

    crates_by_size = {}
    for n in sizes:
        crates_by_size[n] = {}
        for system in systems:
            crate = scratch / f"n{n}" / system
            write_crate(crate, f"bench_{system}_n{n}", system, n, expanded, macro_crate)
            crates_by_size[n][system] = crate

    print(f"# bitfield! compile-time benchmark ({time.strftime('%Y-%m-%d %H:%M:%S')})")
    print(f"# {run(['rustc', '--version'], env=env).stdout.strip()}, {os.cpu_count()} CPUs")
    head = run(["git", "rev-parse", "--short", "HEAD"], cwd=ROOT, check=False).stdout.strip() or "unknown"
    edited = run(["git", "status", "--porcelain", "--", *SNAPSHOT_ITEMS], cwd=ROOT, check=False).stdout.strip()
    print(f"# sources: commit {head}{' with uncommitted changes' if edited else ''}")
    print(f"# medians of {args.runs} rounds, systems in turn; seconds")

    if "check" not in skip:
        print("\n## cargo check after a touch (wall, then CPU = user + system)")
        header(systems, [s[:6] + "/floor" for s in others])
        for n in sizes:
            crates = crates_by_size[n]
            first_builds("check", n, crates,
                         lambda crate: timed(["cargo", "check", "--quiet", "--target-dir", stable_target], crate, env))
            walls, cpus = check_round_robin(crates, stable_target, env, args.runs)
            for label, medians in (("wall", walls), ("cpu", cpus)):
                row(n, label, [medians[s] for s in systems], [ratio(medians[s], medians["floor"]) for s in others])
            if n >= 500:
                print(f"              target: macro within 1.02x the floor at N={n} (wall): "
                      f"{verdict(ratio(walls['macro'], walls['floor']) <= 1.02)}")

    if "passes" not in skip:
        print("\n## time inside the compiler (-Ztime-passes): expand_crate, parse_crate + expand_crate, total;")
        print("## per declaration: the excess over the floor")
        header(systems, [s[:7] + "/decl" for s in others])
        for n in sizes:
            crates = crates_by_size[n]
            first_builds("time-passes", n, crates, lambda crate: time_passes(crate, passes_target, env))
            medians = passes_round_robin(crates, passes_target, env, args.runs)
            rows = {
                "expand": medians["expand_crate"],
                "p+e": {s: medians["parse_crate"][s] + medians["expand_crate"][s] for s in systems},
                "total": medians["total"],
            }
            per_decl = {}
            for label, phase in rows.items():
                per_decl[label] = {s: (phase[s] - phase["floor"]) / n * 1e3 for s in systems}
                row(n, label, [phase[s] for s in systems], [per_decl[label][s] for s in others], unit="ms")
            for label in ("expand", "p+e"):
                mine, theirs = per_decl[label]["macro"], per_decl[label]["passthrough"]
                print(f"              target: {label} per declaration at most passthrough's at N={n}: "
                      f"{verdict(mine <= theirs)} (macro/passthrough {ratio(mine, theirs):.2f})")

    if "clean" not in skip:
        print("\n## clean cargo build of one declaration (wall, CPU = user + system)")
        one = {}
        for system in ("macro", "floor", "syn"):
            crate = scratch / "one" / system
            write_crate(crate, f"bench_{system}_one", system, 1, expanded, macro_crate)
            one[system] = crate
        log("clean builds")
        results = clean_builds(one, scratch, env, args.clean_runs)
        print(f"{'profile':>8} " + " ".join(f"{s + ' wall':>12} {s + ' cpu':>12}" for s in one)
              + f" {'cpu macro/syn':>14} {'wall macro/syn':>15}")
        for profile in ("dev", "release"):
            line = " ".join(f"{results[(s, profile)][0]:>12.2f} {results[(s, profile)][1]:>12.2f}" for s in one)
            cpu_ratio = ratio(results[("macro", profile)][1], results[("syn", profile)][1])
            wall_ratio = ratio(results[("macro", profile)][0], results[("syn", profile)][0])
            print(f"{profile:>8} {line} {cpu_ratio:>14.3f} {wall_ratio:>15.3f}")
            print(f"         target: CPU of the macro's clean build at most half of syn's ({profile}): "
                  f"{verdict(cpu_ratio <= 0.5)}", flush=True)
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except RuntimeError as error:
        log(f"run.py: {error}")
        sys.exit(1)
