// What the generated libraries cost over the least code that does the same
// work.  Each pair runs a library function (".../library") beside a
// hand-written baseline (".../baseline") that builds the same vector with
// the same request description, or walks the same reply, in the same run.
// The core connection library is the stub in core_stub.c, whose sends only
// return a number, so the times are the libraries' own.  At the end the
// program prints the library/baseline ratio of real time for each pair.
#include <wyr/sync.h>
#include <wyr/xfixes.h>
#include <wyr/xv.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

wyr_connection_t *const connection = nullptr;

// ---------------------------------------------------------------------------
// Fixed part: XFIXES QueryVersion, 12 bytes, with a reply.

void query_version_library(benchmark::State &state) {
    for (auto _ : state) {
        wyr_xfixes_query_version_cookie_t cookie = wyr_xfixes_query_version(connection, 6, 0);
        benchmark::DoNotOptimize(cookie);
    }
}

void query_version_baseline(benchmark::State &state) {
    static const wyr_request_description_t description = {2, &wyr_xfixes_id, 0, 0};
    for (auto _ : state) {
        struct {
            uint8_t major_opcode;
            uint8_t minor_opcode;
            uint16_t length;
            uint32_t client_major_version;
            uint32_t client_minor_version;
        } request;
        wyr_iovec_t parts[4];
        request.client_major_version = 6;
        request.client_minor_version = 0;
        parts[2].base = &request;
        parts[2].length = 12;
        parts[3].base = nullptr;
        parts[3].length = 0;
        uint32_t sequence = wyr_send_request(connection, WYR_SEND_CHECKED, &parts[2], &description);
        benchmark::DoNotOptimize(sequence);
    }
}

// ---------------------------------------------------------------------------
// List: XFIXES CreateRegion with 16 rectangles sent from the caller's memory.

constexpr uint32_t region_rectangle_count = 16;

const wyr_rectangle_t *sixteen_rectangles() {
    static wyr_rectangle_t rectangles[region_rectangle_count];
    for (uint32_t k = 0; k < region_rectangle_count; ++k) {
        rectangles[k] = {static_cast<int16_t>(k * 10), static_cast<int16_t>(k * 5), 8, 4};
    }
    return rectangles;
}

void create_region_library(benchmark::State &state) {
    const wyr_rectangle_t *rectangles = sixteen_rectangles();
    for (auto _ : state) {
        wyr_no_reply_cookie_t cookie =
            wyr_xfixes_create_region(connection, 0x200001, region_rectangle_count, rectangles);
        benchmark::DoNotOptimize(cookie);
    }
}

void create_region_baseline(benchmark::State &state) {
    static const wyr_request_description_t description = {4, &wyr_xfixes_id, 5, 1};
    const wyr_rectangle_t *rectangles = sixteen_rectangles();
    for (auto _ : state) {
        struct {
            uint8_t major_opcode;
            uint8_t minor_opcode;
            uint16_t length;
            uint32_t region;
        } request;
        wyr_iovec_t parts[6];
        request.region = 0x200001;
        parts[2].base = &request;
        parts[2].length = 8;
        parts[3].base = nullptr;
        parts[3].length = 0;
        parts[4].base = const_cast<wyr_rectangle_t *>(rectangles);
        parts[4].length = static_cast<int32_t>(region_rectangle_count * sizeof(wyr_rectangle_t));
        parts[5].base = nullptr;
        parts[5].length = 0;
        uint32_t sequence = wyr_send_request(connection, 0, &parts[2], &description);
        benchmark::DoNotOptimize(sequence);
    }
}

// ---------------------------------------------------------------------------
// Value list: SYNC CreateAlarm through _aux with every attribute (mask 0x3F):
// counter, value-type, value, test-type, delta, events = 32 bytes.

constexpr uint32_t all_alarm_attributes = 0x3F;

const wyr_sync_create_alarm_value_list_t alarm_values = {0x300001, 0, {0, 100}, 2, {0, 1}, 1};

void create_alarm_aux_library(benchmark::State &state) {
    for (auto _ : state) {
        wyr_no_reply_cookie_t cookie =
            wyr_sync_create_alarm_aux(connection, 0x300002, all_alarm_attributes, &alarm_values);
        benchmark::DoNotOptimize(cookie);
    }
}

void create_alarm_aux_baseline(benchmark::State &state) {
    static const wyr_request_description_t description = {3, &wyr_sync_id, 8, 1};
    const wyr_sync_create_alarm_value_list_t *values = &alarm_values;
    for (auto _ : state) {
        struct {
            uint8_t major_opcode;
            uint8_t minor_opcode;
            uint16_t length;
            uint32_t id;
            uint32_t value_mask;
        } request;
        wyr_iovec_t parts[5];
        request.id = 0x300002;
        request.value_mask = all_alarm_attributes;
        parts[2].base = &request;
        parts[2].length = 12;
        parts[3].base = nullptr;
        parts[3].length = 0;
        benchmark::DoNotOptimize(values);
        const uint32_t words[8] = {
            values->counter,  values->value_type, static_cast<uint32_t>(values->value.hi),
            values->value.lo, values->test_type,  static_cast<uint32_t>(values->delta.hi),
            values->delta.lo, values->events};
        void *packed = malloc(sizeof words);
        if (packed == nullptr) {
            state.SkipWithError("out of memory");
            break;
        }
        memcpy(packed, words, sizeof words);
        parts[4].base = packed;
        parts[4].length = sizeof words;
        uint32_t sequence = wyr_send_request(connection, 0, &parts[2], &description);
        free(packed);
        benchmark::DoNotOptimize(sequence);
    }
}

// ---------------------------------------------------------------------------
// Iterator walk: XVideo QueryAdaptors reply with 8 AdaptorInfo records, each
// a 12-byte head, a name padded to 4 bytes and 8-byte formats.

constexpr uint16_t adaptor_count = 8;

struct laid_reply {
    alignas(8) unsigned char bytes[1024];
};

const laid_reply &query_adaptors_reply() {
    static laid_reply reply = [] {
        laid_reply r{};
        uint32_t offset = 32;
        for (uint16_t k = 0; k < adaptor_count; ++k) {
            wyr_xv_adaptor_info_t head{};
            head.base_id = 0x40 + 4u * k;
            head.name_size = static_cast<uint16_t>(5 + k);
            head.num_ports = static_cast<uint16_t>(1 + k % 4);
            head.num_formats = static_cast<uint16_t>(1 + k % 3);
            head.type = 0x13;
            memcpy(r.bytes + offset, &head, sizeof head);
            offset += 12;
            memset(r.bytes + offset, 'a' + k, head.name_size);
            offset += (head.name_size + 3u) & ~3u;
            for (uint16_t f = 0; f < head.num_formats; ++f) {
                wyr_xv_format_t format{};
                format.visual = 0x21 + f;
                format.depth = 24;
                memcpy(r.bytes + offset, &format, sizeof format);
                offset += sizeof format;
            }
        }
        wyr_xv_query_adaptors_reply_t fixed{};
        fixed.response_type = 1;
        fixed.length = (offset - 32) / 4;
        fixed.num_adaptors = adaptor_count;
        memcpy(r.bytes, &fixed, sizeof fixed);
        return r;
    }();
    return reply;
}

void adaptor_walk_library(benchmark::State &state) {
    const auto *reply =
        reinterpret_cast<const wyr_xv_query_adaptors_reply_t *>(query_adaptors_reply().bytes);
    for (auto _ : state) {
        benchmark::DoNotOptimize(reply);
        uint32_t sum = 0;
        for (wyr_xv_adaptor_info_iterator_t i = wyr_xv_query_adaptors_info_iterator(reply);
             i.remaining > 0; wyr_xv_adaptor_info_next(&i)) {
            sum += i.data->base_id + i.data->num_ports;
        }
        benchmark::DoNotOptimize(sum);
    }
}

void adaptor_walk_baseline(benchmark::State &state) {
    const auto *reply =
        reinterpret_cast<const wyr_xv_query_adaptors_reply_t *>(query_adaptors_reply().bytes);
    for (auto _ : state) {
        benchmark::DoNotOptimize(reply);
        uint32_t sum = 0;
        const unsigned char *position = reinterpret_cast<const unsigned char *>(reply) + 32;
        for (uint32_t n = reply->num_adaptors; n > 0; --n) {
            const auto *adaptor = reinterpret_cast<const wyr_xv_adaptor_info_t *>(position);
            sum += adaptor->base_id + adaptor->num_ports;
            position += 12 + ((adaptor->name_size + 3u) & ~3u) + 8u * adaptor->num_formats;
        }
        benchmark::DoNotOptimize(sum);
    }
}

// ---------------------------------------------------------------------------
// Reply accessors: XFIXES FetchRegion, 32-byte head and 16 rectangles; the
// count is the reply length (in 4-byte units) over 2.

struct laid_region_reply {
    wyr_xfixes_fetch_region_reply_t head;
    wyr_rectangle_t rectangles[region_rectangle_count];
};

const wyr_xfixes_fetch_region_reply_t *fetch_region_reply() {
    static laid_region_reply reply = [] {
        laid_region_reply r{};
        r.head.response_type = 1;
        r.head.length = 2 * region_rectangle_count;
        memcpy(r.rectangles, sixteen_rectangles(), sizeof r.rectangles);
        return r;
    }();
    return &reply.head;
}

void fetch_region_rectangles_library(benchmark::State &state) {
    const wyr_xfixes_fetch_region_reply_t *reply = fetch_region_reply();
    for (auto _ : state) {
        benchmark::DoNotOptimize(reply);
        int length = wyr_xfixes_fetch_region_rectangles_length(reply);
        wyr_rectangle_t *rectangles = wyr_xfixes_fetch_region_rectangles(reply);
        benchmark::DoNotOptimize(length);
        benchmark::DoNotOptimize(rectangles);
    }
}

void fetch_region_rectangles_baseline(benchmark::State &state) {
    const wyr_xfixes_fetch_region_reply_t *reply = fetch_region_reply();
    for (auto _ : state) {
        benchmark::DoNotOptimize(reply);
        int length = static_cast<int>(reply->length / 2u);
        auto *rectangles = reinterpret_cast<wyr_rectangle_t *>(
            const_cast<unsigned char *>(reinterpret_cast<const unsigned char *>(reply) + 32));
        benchmark::DoNotOptimize(length);
        benchmark::DoNotOptimize(rectangles);
    }
}

// ---------------------------------------------------------------------------

struct benchmark_pair {
    const char *name;
    void (*library)(benchmark::State &);
    void (*baseline)(benchmark::State &);
};

const benchmark_pair pairs[] = {
    {"BM_QueryVersion", query_version_library, query_version_baseline},
    {"BM_CreateRegion16", create_region_library, create_region_baseline},
    {"BM_CreateAlarmAux", create_alarm_aux_library, create_alarm_aux_baseline},
    {"BM_AdaptorInfoWalk8", adaptor_walk_library, adaptor_walk_baseline},
    {"BM_FetchRegionRectangles", fetch_region_rectangles_library, fetch_region_rectangles_baseline},
};

// Shows the usual console table and keeps each run's real time per
// iteration, keyed by pair and side.
class ratio_reporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run> &runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            if (run.error_occurred || run.run_type != Run::RT_Iteration) {
                continue;
            }
            std::string name = run.benchmark_name();
            std::string::size_type slash = name.find('/');
            if (slash == std::string::npos) {
                continue;
            }
            std::string side = name.substr(slash + 1);
            times_[name.substr(0, slash)][side] = run.GetAdjustedRealTime();
        }
    }

    void print_ratios() const {
        std::printf("\nlibrary / baseline, real time:\n");
        for (const benchmark_pair &pair : pairs) {
            auto found = times_.find(pair.name);
            if (found == times_.end()) {
                continue;
            }
            auto library = found->second.find("library");
            auto baseline = found->second.find("baseline");
            if (library == found->second.end() || baseline == found->second.end() ||
                baseline->second <= 0) {
                continue;
            }
            std::printf("%s: ratio %.2f\n", pair.name, library->second / baseline->second);
        }
    }

  private:
    std::map<std::string, std::map<std::string, double>> times_;
};

} // namespace

int main(int argc, char **argv) {
    for (const benchmark_pair &pair : pairs) {
        benchmark::RegisterBenchmark((std::string(pair.name) + "/library").c_str(), pair.library);
        benchmark::RegisterBenchmark((std::string(pair.name) + "/baseline").c_str(), pair.baseline);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    ratio_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    reporter.print_ratios();
    return 0;
}
