//! Inputs at the limits of size and depth, through the compiler: ten thousand
//! fields, types and groups nested very deep, mebibyte literals. Each one
//! expands to code that compiles and runs, or fails with exactly one error at
//! the offending token, and neither the compiler nor the macro crashes.
//!
//! The inputs are too big to keep in the repository: they are written at test
//! time under the target's temporary directory, one nesting level a line so
//! that the expected errors quote short lines.

use std::fs;
use std::path::PathBuf;

const FIELDS: usize = 10_000;
const DEEP_TYPE: usize = 100_000;
/// rustc overflows its own stack while it reads groups nested about 10 600
/// deep (1.95, default stack), before any macro runs; this stays below that.
const DEEP_GROUP: usize = 10_000;
const MEBIBYTE: usize = 1 << 20;

/// Writes a generated test file, and its expected compiler output when it must
/// fail, under the target's temporary directory. A file already there with the
/// same text is left alone, so that an unchanged case is not rebuilt.
fn generated(name: &str, source: &str, stderr: Option<&str>) -> PathBuf {
    let dir = PathBuf::from(env!("CARGO_TARGET_TMPDIR")).join("limits");
    fs::create_dir_all(&dir).unwrap();
    let path = dir.join(name).with_extension("rs");
    write_if_changed(&path, source);
    if let Some(stderr) = stderr {
        write_if_changed(&path.with_extension("stderr"), stderr);
    }
    path
}

fn write_if_changed(path: &std::path::Path, text: &str) {
    if fs::read(path).ok().as_deref() != Some(text.as_bytes()) {
        fs::write(path, text).unwrap();
    }
}

/// `open` then `middle` then `close`, each level on a line of its own.
fn nested(open: &str, middle: &str, close: &str, depth: usize) -> String {
    let mut text = String::new();
    for _ in 0..depth {
        text += open;
        text += "\n";
    }
    text += middle;
    text += "\n";
    for _ in 0..depth {
        text += close;
        text += "\n";
    }
    text
}

#[test]
fn inputs_at_the_limits_expand_and_run() {
    let mut many =
        String::from("use morvane_macros::bitfield;\n\nbitfield! {\n    struct Many(u64) {\n");
    for i in 0..FIELDS {
        many += &format!("        f{i}: bool @ {},\n", i % 64);
    }
    many += r#"    }
}

fn main() {
    let many = Many(0).with_f0(true).with_f9999(true);
    assert_eq!(many.0, 1 << 15 | 1);
    assert!(many.f64() && many.f9999() && many.f15());
    assert!(!many.f1() && !many.f5000());
    let mut many = many;
    many.set_f9984(false);
    assert_eq!(many.0, 1 << 15);
}
"#;

    // The field's type is a macro call whose arguments are deep groups: the
    // adapter carries them into the engine and back out to the compiler.
    let deep_group = format!(
        r#"use morvane_macros::bitfield;

macro_rules! byte {{
    ($($ignored:tt)*) => {{ u8 }};
}}

bitfield! {{
    struct Deep(u16) {{
        a: byte!
{}        @ 4..12,
    }}
}}

fn main() {{
    assert_eq!(Deep(0).with_a(0xAB).0, 0xAB0);
    assert_eq!(Deep(0x5A0).a(), 0x5A);
}}
"#,
        nested("(", "", ")", DEEP_GROUP)
    );

    // With missing docs denied, the crate compiles only if both documentation
    // texts reach the expansion: the struct's and, on every accessor, the field's.
    let line = "x".repeat(63);
    let block: String = (0..MEBIBYTE / 64).map(|_| format!("{line}\n")).collect();
    let docs = format!(
        r#"//! Mebibyte documentation texts.
#![deny(missing_docs)]

use morvane_macros::bitfield;

bitfield! {{
    /**
{block}    */
    pub struct Documented(u8) {{
        #[doc = "{}"]
        pub flag: bool @ 0,
    }}
}}

fn main() {{
    assert!(Documented(0).with_flag(true).flag());
}}
"#,
        "y".repeat(MEBIBYTE)
    );

    let cases = trybuild::TestCases::new();
    cases.pass(generated("many_fields", &many, None));
    cases.pass(generated("deep_group_in_type_macro", &deep_group, None));
    cases.pass(generated("mebibyte_docs", &docs, None));
}

/// A declaration whose one field has the type `ty`, written from line 6 on.
fn field_of_type(ty: &str) -> String {
    format!(
        "use morvane_macros::bitfield;\n\nbitfield! {{\n    struct Deep(u8) {{\n        a:\n{ty}        @ 0,\n    }}\n}}\n\nfn main() {{}}\n"
    )
}

#[test]
fn inputs_at_the_limits_fail_with_one_error() {
    let huge_bound = format!(
        "use morvane_macros::bitfield;\n\nbitfield! {{\n    struct Huge(u8) {{\n        a: u8 @ 0..1{},\n    }}\n}}\n\nfn main() {{}}\n",
        "0".repeat(MEBIBYTE)
    );
    let failing = [
        // The type parser gives up at the 256th `<`, on line 5 + 256.
        (
            "deep_type",
            field_of_type(&nested("Option<", "u8", ">", DEEP_TYPE)),
            "error: type nested too deeply
   --> $DIR/deep_type.rs:261:7
    |
261 | Option<
    |       ^
",
        ),
        // And at the 257th parenthesis of a parenthesized type.
        (
            "deep_group",
            field_of_type(&nested("(", "u8", ")", DEEP_GROUP)),
            "error: type nested too deeply
   --> $DIR/deep_group.rs:262:1
    |
262 | (
    | ^
",
        ),
        // The macro copies a bound as written; the compiler rejects it once,
        // although the expansion uses it in several places.
        (
            "mebibyte_integer_bound",
            huge_bound,
            "error: integer literal is too large
 --> $DIR/mebibyte_integer_bound.rs:5:20
  |
5 | ...0..100000000000000000000000000000000000000000000000000000...000000000000000000000000000000000000,
  |       ^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^...^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^
  |
  = note: value exceeds limit of `340282366920938463463374607431768211455`
",
        ),
    ];
    let cases = trybuild::TestCases::new();
    for (name, source, stderr) in &failing {
        cases.compile_fail(generated(name, source, Some(stderr)));
    }
}
