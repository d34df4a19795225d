// The engine's cost without the compiler: the macro on lexed declarations of
// 1, 8 and 64 fields, and the wire codec that carries the tokens across the
// compiler boundary, each way and as one whole call of the C entry point.
//
// Token counts count every token tree once, a group as one tree besides its
// contents. The counters `per_in_token` and `per_out_token` are the time of
// one iteration divided by the tokens of the input and of the output.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/wire.hpp"
#include "lib.hpp"
#include "syntax/lex.hpp"

namespace {

using syntax::TokenStream;

// One field of a declaration, with `NAME` standing for its name. Every span
// form and every option form occurs; a declaration of n fields takes the
// first n of the table, round and round.
struct FieldShape {
  const char* attrs;
  const char* vis;
  const char* ty;
  const char* options;
  const char* bits;
};

constexpr FieldShape field_shapes[] = {
    {"/// The enable bit.\n", "pub", "bool", "", "0"},
    {"", "pub", "u8", "[try Mode]", "1..5"},
    {"", "pub", "u8", "[try_get Mode, set Mode]", "5..=7"},
    {"", "pub(crate)", "u16", "[get u32, try_set u32]", "8; 10"},
    {"", "pub", "u8", "[try_both Level]", "18..22"},
    {"", "pub", "u8", "[unsafe_both Even]", "24..=31"},
    {"/// Set by the device.\n#[doc(alias = \"st\")]\n", "pub", "u8", "[read_only]", "32; 8"},
    {"", "pub", "u32", "[wo]", ".."},
    {"", "pub", "bool", "[ro]", "63"},
    {"", "pub", "u8", "[Raw]", "1..5"},
    {"", "pub", "u8", "[unsafe Even]", "5..=7"},
    {"", "pub(crate)", "u16", "[unsafe_get u16, set u8]", "8; 10"},
    {"", "pub", "u8", "[write_only, unsafe_set Even]", "18..22"},
    {"", "pub", "u8", "[get Raw, try_set u16]", "24..=31"},
    {"", "", "u8", "[wo]", "32; 8"},
    {"", "pub", "u32", "", ".."},
};
constexpr int shape_count = sizeof field_shapes / sizeof field_shapes[0];

// The macro's input (what stands between the braces of `bitfield! { ... }`)
// for a declaration of `fields` fields.
std::string declaration_text(int fields) {
  std::string text =
      "/// A device register.\n#[derive(Clone, Copy)]\n"
      "pub struct Register(pub u64): Debug, FromRaw, IntoRaw, DerefRaw {\n";
  for (int i = 0; i < fields; ++i) {
    const FieldShape& shape = field_shapes[i % shape_count];
    text += shape.attrs;
    text += shape.vis;
    text += " field_" + std::to_string(i) + ": " + shape.ty + " " + shape.options + " @ " + shape.bits + ",\n";
  }
  return text + "}\n";
}

std::int64_t count_tokens(const TokenStream& stream) {
  std::int64_t count = 0;
  for (const syntax::TokenTree& tree : stream) {
    count += 1;
    if (tree.is_group()) count += count_tokens(tree.stream);
  }
  return count;
}

std::uint32_t highest_span(const TokenStream& stream) {
  std::uint32_t highest = 0;
  for (const syntax::TokenTree& tree : stream) {
    for (syntax::Span span : {tree.span, tree.open, tree.close}) {
      if (span.id > highest) highest = span.id;
    }
    if (tree.is_group()) {
      std::uint32_t inner = highest_span(tree.stream);
      if (inner > highest) highest = inner;
    }
  }
  return highest;
}

// A declaration lexed as the compiler would hand it over (a span of its own
// for every token), its expansion and both encoded. A benchmark whose
// declaration fails to lex or to expand stops with the reason instead of
// measuring an error path.
struct Fixture {
  TokenStream input;
  TokenStream output;
  std::vector<std::uint8_t> encoded_input;
  std::vector<std::uint8_t> encoded_output;
  std::uint32_t span_count = 0;
  std::int64_t input_tokens = 0;
  std::int64_t output_tokens = 0;
};

bool make_fixture(int fields, Fixture& fixture, std::string& why) {
  syntax::SourceMap map;
  syntax::Result<TokenStream> lexed = syntax::lex(declaration_text(fields), map);
  if (!lexed) {
    why = "the declaration does not lex: " + lexed.error().message;
    return false;
  }
  fixture.input = lexed.take();
  fixture.output = morvane::bitfield(fixture.input);
  if (fixture.output.size() > 0 && fixture.output[0].is_ident("compile_error")) {
    why = "the declaration is rejected: " + syntax::to_string(fixture.output);
    return false;
  }
  fixture.span_count = highest_span(fixture.input) + 1;
  fixture.encoded_input = host::encode(fixture.input, fixture.span_count);
  fixture.encoded_output = host::encode(fixture.output, fixture.span_count);
  fixture.input_tokens = count_tokens(fixture.input);
  fixture.output_tokens = count_tokens(fixture.output);
  return true;
}

bool setup(benchmark::State& state, Fixture& fixture) {
  std::string why;
  if (make_fixture(static_cast<int>(state.range(0)), fixture, why)) return true;
  state.SkipWithError(why.c_str());
  return false;
}

void report(benchmark::State& state, const Fixture& fixture) {
  using benchmark::Counter;
  const auto per_item = Counter::kIsIterationInvariantRate | Counter::kInvert;
  state.counters["per_decl"] = Counter(1, per_item);
  state.counters["per_in_token"] = Counter(static_cast<double>(fixture.input_tokens), per_item);
  state.counters["per_out_token"] = Counter(static_cast<double>(fixture.output_tokens), per_item);
  state.counters["in_tokens"] = Counter(static_cast<double>(fixture.input_tokens));
  state.counters["out_tokens"] = Counter(static_cast<double>(fixture.output_tokens));
}

// The macro on its token stream: parse, generate, and drop everything.
void bitfield(benchmark::State& state) {
  Fixture fixture;
  if (!setup(state, fixture)) return;
  for (auto _ : state) {
    TokenStream output = morvane::bitfield(fixture.input);
    benchmark::DoNotOptimize(output);
  }
  report(state, fixture);
}

// Which of a fixture's two streams a codec benchmark carries.
enum class Side { input, output };

void encode(benchmark::State& state, Side side) {
  Fixture fixture;
  if (!setup(state, fixture)) return;
  const TokenStream& stream = side == Side::input ? fixture.input : fixture.output;
  for (auto _ : state) {
    std::vector<std::uint8_t> bytes = host::encode(stream, fixture.span_count);
    benchmark::DoNotOptimize(bytes.data());
  }
  report(state, fixture);
}

void decode(benchmark::State& state, Side side) {
  Fixture fixture;
  if (!setup(state, fixture)) return;
  const std::vector<std::uint8_t>& bytes = side == Side::input ? fixture.encoded_input : fixture.encoded_output;
  for (auto _ : state) {
    syntax::Result<host::Decoded> decoded = host::decode(bytes.data(), bytes.size());
    if (!decoded) {
      state.SkipWithError("the encoded stream does not decode");
      return;
    }
    benchmark::DoNotOptimize(decoded->stream);
  }
  report(state, fixture);
}

// One whole call as the adapter makes it: decode, expand, encode, and the
// result buffer handed out and released.
void c_entry_point(benchmark::State& state) {
  Fixture fixture;
  if (!setup(state, fixture)) return;
  for (auto _ : state) {
    std::uint8_t* output = nullptr;
    std::size_t output_size = 0;
    std::uint32_t status = morvane_macros_bitfield(fixture.encoded_input.data(), fixture.encoded_input.size(),
                                                   &output, &output_size);
    if (status != morvane_macros_ok) {
      std::string why = "the entry point failed: " + std::string(reinterpret_cast<const char*>(output), output_size);
      morvane_macros_free(output, output_size);
      state.SkipWithError(why.c_str());
      return;
    }
    benchmark::DoNotOptimize(output);
    morvane_macros_free(output, output_size);
  }
  report(state, fixture);
}

void field_counts(benchmark::internal::Benchmark* b) {
  b->ArgName("fields")->Arg(1)->Arg(8)->Arg(64);
}

BENCHMARK(bitfield)->Apply(field_counts);
BENCHMARK_CAPTURE(encode, input, Side::input)->Apply(field_counts);
BENCHMARK_CAPTURE(decode, input, Side::input)->Apply(field_counts);
BENCHMARK_CAPTURE(encode, output, Side::output)->Apply(field_counts);
BENCHMARK_CAPTURE(decode, output, Side::output)->Apply(field_counts);
BENCHMARK(c_entry_point)->Apply(field_counts);

}  // namespace

BENCHMARK_MAIN();
