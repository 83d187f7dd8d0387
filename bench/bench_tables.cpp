// The two settings tables with long parameter lists and long current-settings
// texts: launching with a stored list, reloading each table, switching to web
// mode, adding a parameter, and saving a long web address. Every case runs
// the real main screen (as the tests' AppHarness launches it, offscreen).
// At the end a table gives each case's time per operation by list length and
// its ratio to the shortest list: a flat ratio is a cost that does not grow
// with the list.
//
//   bench_tables                         all cases, lists of 100 to 100,000
//   bench_tables --max-entries=N         only lists up to N entries
//   bench_tables --max-text=BYTES        only texts up to BYTES
//   bench_tables --benchmark_filter=X    the usual Google Benchmark options
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/foundation/Log.h"
#include "settings/PropertyList.h"
#include "support/AppHarness.h"

namespace {

using testsupport::AppHarness;
using testsupport::AppHarnessOptions;

long gMaxEntries = 100000;
long gMaxText = 10L * 1000 * 1000;

const std::vector<long> kEntries = {100, 1000, 10000, 100000};
const std::vector<long> kTextBytes = {1000, 100 * 1000, 10L * 1000 * 1000};

// A computer-mode list as users build them: scans and keys, a fixed text now
// and then (no fixed texts stored: the tables do not read them).
QStringList computerList(long n)
{
    static const char* const kinds[] = {"拍摄条码", "TAB", "手动数据", "ENTER", "固定数据", "SPACE"};
    QStringList list;
    list.reserve(n);
    for (long i = 0; i < n; ++i) {
        list.append(QString::fromUtf8(kinds[i % 6]));
    }
    return list;
}

QStringList webList(long n)
{
    static const char* const kinds[] = {"拍摄条码", "手动数据", "固定数据"};
    QStringList list;
    list.reserve(n);
    for (long i = 0; i < n; ++i) {
        list.append(QString::fromUtf8(kinds[i % 3]));
    }
    return list;
}

// A web address of about bytes characters: a query with many fields.
QString longAddress(long bytes, char variant)
{
    QString s = QStringLiteral("https://example.org/search?q=");
    s.reserve(bytes + 64);
    long field = 0;
    while (s.size() < bytes) {
        s += QStringLiteral("&f%1=%2value%3").arg(field).arg(QChar(variant)).arg(field * 7919 % 100000);
        ++field;
    }
    return s;
}

// Quiet log: the lines are still formatted and handed on as always, but not
// printed or kept.
void dropMessage(QtMsgType, const QMessageLogContext&, const QString&) {}

void quietLog()
{
    foundation::setLogSink([](const QString&) {});
    qInstallMessageHandler(dropMessage);
}

AppHarnessOptions quietOptions()
{
    AppHarnessOptions options;
    options.manualScheduler = true;
    return options;
}

void BM_Launch(benchmark::State& state)
{
    const long n = state.range(0);
    AppHarnessOptions options = quietOptions();
    options.launch = false;
    options.documents = {{"tcpIpStr.txt", "127.0.0.1"},
                         {"tcpContentArray.plist", settings::stringArrayToXml(computerList(n))}};
    AppHarness app(options);
    app.launch();  // the first launch of the process also loads fonts and pictures
    app.shutDown();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        app.launch();
        quietLog();
        QCoreApplication::processEvents();
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        app.shutDown();
    }
}

void BM_ReloadComputerTable(benchmark::State& state)
{
    AppHarness app(quietOptions());
    quietLog();
    BarcodeViewController& s = app.screen();
    s.modes.computer.contentArray = computerList(state.range(0));
    s.modes.computer.info = QStringLiteral("{abc}[9]{def}");
    s.linkTView->reloadData();
    for (auto _ : state) {
        s.linkTView->reloadData();
    }
}

void BM_ReloadWebTable(benchmark::State& state)
{
    AppHarness app(quietOptions());
    quietLog();
    app.chooseWebMode();
    MyHttpTableView& web = app.web();
    web.setIpStr(QStringLiteral("https://example.org/search?q="));
    web.setContentArray(webList(state.range(0)));
    web.setInfo(QStringLiteral("https://example.org/search?q=拍摄条码"));
    web.httpTableView()->reloadData();
    for (auto _ : state) {
        web.httpTableView()->reloadData();
    }
}

void BM_SwitchToWebMode(benchmark::State& state)
{
    AppHarness app(quietOptions());
    quietLog();
    BarcodeViewController& s = app.screen();
    app.web().setIpStr(QStringLiteral("https://example.org/search?q="));
    app.web().setContentArray(webList(state.range(0)));
    for (auto _ : state) {
        s.tcpMethod(s.httpButton);
        state.PauseTiming();
        s.tcpMethod(s.tcpButton);
        state.ResumeTiming();
    }
}

// One add through the picker's add button (the list is put back after each,
// so every add meets a list of the same length).
void BM_AddComputerParameter(benchmark::State& state)
{
    AppHarness app(quietOptions());
    quietLog();
    BarcodeViewController& s = app.screen();
    s.modes.computer.contentArray = computerList(state.range(0));
    s.linkTView->reloadData();
    s.currRow = 3;  // "TAB"
    for (auto _ : state) {
        s.pickerDone();
        state.PauseTiming();
        s.modes.computer.contentArray.removeLast();
        state.ResumeTiming();
    }
}

void BM_AddWebParameter(benchmark::State& state)
{
    AppHarness app(quietOptions());
    quietLog();
    app.chooseWebMode();
    BarcodeViewController& s = app.screen();
    MyHttpTableView& web = app.web();
    web.setIpStr(QStringLiteral("https://example.org/search?q="));
    web.setContentArray(webList(state.range(0)));
    // The preview grows with the list: a mark for each scan and manual entry.
    QString info = *web.ipStr();
    for (const QString& kind : web.contentArray()) {
        if (kind != QStringLiteral("固定数据")) {
            info += kind;
        }
    }
    web.setInfo(info);
    web.httpTableView()->reloadData();
    s.currRow = 0;  // "拍摄条码"
    for (auto _ : state) {
        s.pickerDone();
        state.PauseTiming();
        web.contentArray().removeLast();
        web.setInfo(info);
        state.ResumeTiming();
    }
}

// Saving a new web address of the given size in the address editor: the web
// table shows it in its address row and as the current-settings text.
void BM_SaveLongWebAddress(benchmark::State& state)
{
    AppHarness app(quietOptions());
    quietLog();
    app.chooseWebMode();
    BarcodeViewController& s = app.screen();
    const QString a = longAddress(state.range(0), 'a');
    const QString b = longAddress(state.range(0), 'b');
    bool flip = false;
    for (auto _ : state) {
        s.saveMethod(3, flip ? a : b);
        flip = !flip;
    }
}

// Reloads with a long current-settings text that does not change.
void BM_ReloadWithLongText(benchmark::State& state)
{
    AppHarness app(quietOptions());
    quietLog();
    app.chooseWebMode();
    BarcodeViewController& s = app.screen();
    s.saveMethod(3, longAddress(state.range(0), 'a'));
    for (auto _ : state) {
        app.web().httpTableView()->reloadData();
    }
}

void registerBenchmarks()
{
    auto entries = [](benchmark::internal::Benchmark* b) {
        for (long n : kEntries) {
            if (n <= gMaxEntries) {
                b->Arg(n);
            }
        }
        b->Unit(benchmark::kMillisecond);
    };
    auto texts = [](benchmark::internal::Benchmark* b) {
        for (long n : kTextBytes) {
            if (n <= gMaxText) {
                b->Arg(n);
            }
        }
        b->Unit(benchmark::kMillisecond);
    };
    benchmark::RegisterBenchmark("Launch", BM_Launch)->Apply(entries)->UseManualTime()->Iterations(3);
    benchmark::RegisterBenchmark("ReloadComputerTable", BM_ReloadComputerTable)->Apply(entries);
    benchmark::RegisterBenchmark("ReloadWebTable", BM_ReloadWebTable)->Apply(entries);
    benchmark::RegisterBenchmark("SwitchToWebMode", BM_SwitchToWebMode)->Apply(entries);
    benchmark::RegisterBenchmark("AddComputerParameter", BM_AddComputerParameter)->Apply(entries);
    benchmark::RegisterBenchmark("AddWebParameter", BM_AddWebParameter)->Apply(entries);
    benchmark::RegisterBenchmark("SaveLongWebAddress", BM_SaveLongWebAddress)->Apply(texts);
    benchmark::RegisterBenchmark("ReloadWithLongText", BM_ReloadWithLongText)->Apply(texts);
}

// Keeps each run's time per iteration for the table at the end.
class TableReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, std::map<long, double>> ms;  // case -> size -> ms per operation
    std::vector<std::string> order;

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred || run.run_type != Run::RT_Iteration) {
                continue;
            }
            const std::string name = run.run_name.function_name;
            const std::string args = run.run_name.args;
            const long size = std::atol(args.c_str());
            if (!ms.count(name)) {
                order.push_back(name);
            }
            const double seconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            ms[name][size] = seconds * 1e3;
        }
    }

    void printTable() const
    {
        std::printf("\n%-22s %12s %14s %12s\n", "case", "size", "ms per op", "x shortest");
        for (const std::string& name : order) {
            const auto& sizes = ms.at(name);
            const double first = sizes.begin()->second;
            for (const auto& [size, value] : sizes) {
                std::printf("%-22s %12ld %14.3f %12.2f\n", name.c_str(), size, value, first > 0 ? value / first : 0.0);
            }
        }
#if !defined(__OPTIMIZE__)
        std::printf("(unoptimized build: configure with -DCMAKE_BUILD_TYPE=Release for real figures)\n");
#endif
    }
};

bool takeOption(int& argc, char** argv, const char* prefix, long* value)
{
    const size_t len = std::strlen(prefix);
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], prefix, len) == 0) {
            *value = std::atol(argv[i] + len);
            for (int j = i; j + 1 < argc; ++j) {
                argv[j] = argv[j + 1];
            }
            --argc;
            return true;
        }
    }
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM")) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    takeOption(argc, argv, "--max-entries=", &gMaxEntries);
    takeOption(argc, argv, "--max-text=", &gMaxText);
    quietLog();
    QApplication app(argc, argv);
    registerBenchmarks();
    benchmark::Initialize(&argc, argv);
    TableReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printTable();
    benchmark::Shutdown();
    return 0;
}
