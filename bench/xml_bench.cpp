// The settings reader on long files: parsing a file of N keys in one section, with CR LF and
// with lone LF line ends, and writing the tree back. The time per key stays flat as N grows
// (reading and writing are linear in the file's size).
#include "xml/app_xmlbuf.h"
#include "xml/app_xmlobj.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

std::string settings_text(int keys, const char* end) {
    std::string text = std::string("<mox>") + end + "<app>" + end;
    for (int i = 0; i < keys; ++i)
        text += "<key" + std::to_string(i) + ">value " + std::to_string(i) + "</key" + std::to_string(i) + ">" + end;
    return text + "</app>" + end + "</mox>" + end;
}

void parse_keys(benchmark::State& state, const char* end) {
    const std::string text = settings_text(static_cast<int>(state.range(0)), end);
    app_xmlbuf buffer;
    buffer.clear();
    buffer.append(text.c_str());
    for (auto _ : state) {
        buffer.read_offset = 0;
        app_xmlobj tree;
        tree.parse_buffer(&buffer);
        benchmark::DoNotOptimize(tree.key_count);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_XmlParseCrLf(benchmark::State& state) { parse_keys(state, "\r\n"); }
void BM_XmlParseLf(benchmark::State& state) { parse_keys(state, "\n"); }

void BM_XmlWrite(benchmark::State& state) {
    app_xmlobj tree;
    for (int i = 0; i < state.range(0); ++i) {
        const std::string key = "key" + std::to_string(i);
        tree.add_key(i == 0 ? tree.add_section(tree.add_element("mox"), "app") : tree.first_element->first_section,
                     key.c_str(), "value");
    }
    for (auto _ : state) {
        app_xmlbuf* text = tree.to_text("utf-8");
        benchmark::DoNotOptimize(text);
        delete text;
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_XmlParseCrLf)->Arg(1000)->Arg(10000)->Arg(80000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XmlParseLf)->Arg(1000)->Arg(10000)->Arg(80000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XmlWrite)->Arg(1000)->Arg(80000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
