//! Malformed declarations are rejected with one error per invocation, at the
//! offending token.

#[test]
fn declaration_errors() {
    let cases = trybuild::TestCases::new();
    cases.compile_fail("tests/ui/parse_*.rs");
}
