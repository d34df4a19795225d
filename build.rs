//! Compiles the C++ engine under `src/` into a static library linked into the
//! macro. `CXX` and `CXXFLAGS` choose the compiler and add flags, as for any
//! `cc` build.

use std::path::{Path, PathBuf};
use std::process::{Command, Stdio};

/// The engine's optimisation level, whatever the profile: the engine runs
/// once per invocation inside the compiler, so its build time and its speed
/// are both paid by every user. -O1 costs a fifth more compile time than -O0
/// and expands about two and a half times faster; -O2 and -O3 add compile
/// time for almost no further gain. The engine is built without debug
/// information (`CXXFLAGS=-g` brings it back).
const ENGINE_OPT_LEVEL: u32 = 1;

fn main() {
    let target = std::env::var("TARGET").unwrap_or_default();
    check_compiler(&target);

    let root = PathBuf::from(
        std::env::var_os("CARGO_MANIFEST_DIR").expect("cargo sets CARGO_MANIFEST_DIR"),
    );
    let src = root.join("src");
    let mut sources = Vec::new();
    collect_sources(&src, &mut sources);
    sources.sort();
    // Relative to the crate root (the build script's working directory), so
    // that `cc` keeps the directories in the object names: `src/parse.cpp`
    // and `src/syntax/parse.cpp` must not both become `parse.o`.
    let sources: Vec<PathBuf> = sources
        .iter()
        .map(|path| path.strip_prefix(&root).unwrap_or(path).to_path_buf())
        .collect();

    println!("cargo:rerun-if-changed=build.rs");
    println!("cargo:rerun-if-changed=src");
    for var in ["CXX", "CXXFLAGS"] {
        println!("cargo:rerun-if-env-changed={var}");
        println!("cargo:rerun-if-env-changed=HOST_{var}");
        println!("cargo:rerun-if-env-changed={var}_{target}");
        println!(
            "cargo:rerun-if-env-changed={var}_{}",
            target.replace('-', "_")
        );
    }

    let mut build = cc::Build::new();
    build
        .cpp(true)
        .include(&src)
        .flag("-std=c++20")
        .warnings(false) // the flags below, without cc's own additions
        .flag("-Wall")
        .flag("-Wextra")
        .opt_level(ENGINE_OPT_LEVEL)
        .debug(false)
        .files(&sources);

    if std::env::var_os("CARGO_FEATURE_TEST_INTERNAL_FAILURE").is_some() {
        build.define("MORVANE_TEST_INTERNAL_FAILURE", None);
    }

    build.compile("morvane_engine");

    // The compiler loads the macro with every symbol bound; an engine symbol
    // left undefined fails the link here rather than the load in every user's
    // build, where it shows only as "can't find crate".
    if std::env::var("CARGO_CFG_TARGET_OS").as_deref() == Ok("linux") {
        println!("cargo:rustc-link-arg=-Wl,-z,defs");
    }
}

/// Every `.cpp` file under `dir`, each reported to cargo so that an edit
/// rebuilds the engine.
fn collect_sources(dir: &Path, out: &mut Vec<PathBuf>) {
    let mut pending = vec![dir.to_path_buf()];
    while let Some(dir) = pending.pop() {
        let entries = match std::fs::read_dir(&dir) {
            Ok(entries) => entries,
            Err(error) => fail(&format!("cannot read {}: {error}", dir.display())),
        };
        for entry in entries.flatten() {
            let path = entry.path();
            if path.is_dir() {
                println!("cargo:rerun-if-changed={}", path.display());
                pending.push(path);
            } else if let Some(ext @ ("cpp" | "hpp" | "inc")) =
                path.extension().and_then(|ext| ext.to_str())
            {
                println!("cargo:rerun-if-changed={}", path.display());
                if ext == "cpp" {
                    out.push(path);
                }
            }
        }
    }
}

/// Stops with one line when the C++ compiler cannot be run. Runs before
/// anything is printed for cargo, so that the line is all the user sees.
/// The compiler is found as `cc` finds it: the first of `CXX_<target>`,
/// `HOST_CXX` and `CXX` that is set (its first word, as in `ccache g++`),
/// otherwise `c++`.
fn check_compiler(target: &str) {
    let configured = [
        format!("CXX_{target}"),
        format!("CXX_{}", target.replace('-', "_")),
        "HOST_CXX".into(),
        "CXX".into(),
    ]
    .iter()
    .find_map(|var| {
        std::env::var(var)
            .ok()
            .filter(|value| !value.trim().is_empty())
    });
    let compiler = configured
        .as_deref()
        .and_then(|value| value.split_whitespace().next())
        .unwrap_or("c++")
        .to_string();
    let ran = Command::new(&compiler)
        .arg("--version")
        .stdin(Stdio::null())
        .stdout(Stdio::null())
        .stderr(Stdio::null())
        .status();
    if !matches!(ran, Ok(status) if status.success()) {
        fail(&format!(
            "the C++ compiler `{compiler}` cannot be run; install a C++20 compiler (g++ or clang++) or set CXX"
        ));
    }
}

fn fail(message: &str) -> ! {
    eprintln!("error: morvane-macros: {message}");
    std::process::exit(1);
}
