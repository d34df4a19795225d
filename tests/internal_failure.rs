//! A broken invariant inside the engine reaches the user as the failure of
//! the one invocation, with the engine's message. Needs the engine's
//! failure hook: `cargo test --features test-internal-failure --test internal_failure`.
#![cfg(feature = "test-internal-failure")]

#[test]
fn engine_failure_is_reported_as_a_failed_invocation() {
    let cases = trybuild::TestCases::new();
    cases.compile_fail("tests/ui/internal_failure/*.rs");
}
