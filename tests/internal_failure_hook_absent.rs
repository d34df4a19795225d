//! In a normal build the engine has no failure hook: the identifier that
//! triggers it in test builds is ordinary input with an ordinary error.
#![cfg(not(feature = "test-internal-failure"))]

#[test]
fn failure_hook_is_absent_from_normal_builds() {
    let cases = trybuild::TestCases::new();
    cases.compile_fail("tests/ui/without_hook/*.rs");
}
