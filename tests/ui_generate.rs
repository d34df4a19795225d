//! The compiler's errors on generated code point into the declaration.

#[test]
fn generated_code_errors() {
    let cases = trybuild::TestCases::new();
    cases.compile_fail("tests/ui/gen_*.rs");
}
