// get_rankings as an assistant meets it: 1,000 calls, one after the other, over
// one connection to the application's assistant socket, on a store of 1,000
// keywords of one app checked daily for a year (365,000 snapshots; as in a real
// store, result lists older than 90 days are pruned). Each call is timed from
// writing the request line to reading the whole answer line (about 200 KB: all
// 1,000 keywords with position, check time and both changes); the report gives
// the median and the 99th percentile of the 1,000 calls, in wall time and in
// the CPU time of the whole process (client and server share it), which a loaded
// machine inflates far less than wall time. Two cases send one line of 16 MiB,
// and one batch of 100 calls, and report how long the serving thread's event
// loop stood still meanwhile; the last one writes 300 batch lines at once while
// another connection pings.
//
// VEMRA_BENCH_ASSISTANT_STORE=<file> keeps the store there and reuses it on the
// next run of the same day (building it takes half a minute).
// VEMRA_BENCH_ASSISTANT_ANSWER=<file> writes the first answer line there, to
// compare the answers of two builds byte for byte on the same kept store.
#include "Platform/Allocator.h"
#include "Vemra/Assistant/AssistantServer.h"
#include "Vemra/Store/ModelContainer.h"
#include "Vemra/Store/PackedResultList.h"
#include "Vemra/Tracking/NotificationService.h"
#include "Vemra/Tracking/TrackingRunner.h"
#include "VemraMCP/UnixSocket.h"

#include "support/FakeAppStoreSearching.h"

#include "SmokeRun.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace Vemra;

namespace {

const int keywordCount = BenchSupport::sized(1000, 10);
const int days = BenchSupport::sized(365, 3);
constexpr int keptListDays = 90;
constexpr int idsPerList = 200;
const int calls = BenchSupport::sized(1000, 1);

double processCPUSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// CPU time of the calling thread alone.
double threadCPUSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

class QuietCenter : public NotificationCenter {
public:
    QCoro::Task<NotificationAuthorizationStatus> authorizationStatus() override {
        co_return NotificationAuthorizationStatus::denied;
    }
    QCoro::Task<bool> requestAuthorization() override { co_return false; }
    QCoro::Task<void> add(QString, QString, QString) override { co_return; }
};

struct Rig {
    QTemporaryDir folder;
    std::unique_ptr<ModelContainer> container;
    Platform::UserDefaults defaults{folder.filePath("defaults.ini")};
    TestSupport::FakeAppStoreSearching appStore;
    NotificationService notifications{std::make_shared<QuietCenter>(), defaults};
    std::unique_ptr<TrackingRunner> runner;
    std::unique_ptr<AssistantServer> server;
    int client = -1;
    QByteArray received;
    qint64 id = 0;
    qint64 answerBytes = 0;
    double buildSeconds = 0;
    double lastCPUSeconds = 0;

    Rig() {
        const QString kept = qEnvironmentVariable("VEMRA_BENCH_ASSISTANT_STORE");
        StoreError error;
        container = ModelContainer::open(kept.isEmpty() ? folder.filePath("Vemra.store") : kept, &error);
        if (!container)
            qFatal("store: %s", qPrintable(error.message));
        const auto existing = container->mainContext().fetchAll<TrackedApp>();
        const bool reuse = existing.ok() && !existing.value().empty() &&
                           existing.value().front().addedAt.date() ==
                               QDateTime::currentDateTimeUtc().addDays(-(days - 1)).date();
        if (!reuse && existing.ok() && !existing.value().empty())
            qFatal("%s holds a store of another day; remove it", qPrintable(kept));
        QElapsedTimer timer;
        timer.start();
        if (!reuse)
            fill();
        buildSeconds = timer.elapsed() / 1000.0;
        runner = std::make_unique<TrackingRunner>(container->mainContext(), appStore, notifications, defaults);
        AssistantTools tools{container.get(), runner.get(), nullptr, nullptr, nullptr, Platform::Clock::system()};
        server = std::make_unique<AssistantServer>(tools, folder.filePath("mcp.sock"));
        server->start();
        if (server->status() != AssistantServer::Status::running)
            qFatal("the assistant socket did not start");
        client = VemraMCP::UnixSocket::connect(folder.filePath("mcp.sock"));
        if (client < 0)
            qFatal("cannot connect to the assistant socket");
        ::fcntl(client, F_SETFL, ::fcntl(client, F_GETFL) | O_NONBLOCK);
        // The assistant is another process: its read buffer is allocated once,
        // and the answer is checked in place, not copied.
        received.reserve(4 * 1024 * 1024);
    }
    ~Rig() {
        VemraMCP::UnixSocket::closeDescriptor(client);
        server->stop();
    }

    void fill() {
        ModelContext &context = container->mainContext();
        const QDateTime today = QDateTime::currentDateTimeUtc();
        const QDateTime firstDay = today.addDays(-(days - 1));
        TrackedApp app(1, "Bench", "Dev", std::nullopt, std::nullopt, std::nullopt, {}, firstDay, "us");
        auto writer = context.writer();
        if (!writer.insert(app))
            qFatal("insert failed: %s", qPrintable(writer.error().message));
        std::vector<PersistentID> keywords;
        for (int k = 0; k < keywordCount; ++k) {
            Keyword keyword(QStringLiteral("term %1").arg(k), k % 4 ? "us" : "de", firstDay, false);
            keyword.appID = app.persistentID;
            keyword.popularity = k % 100;
            keyword.difficulty = (k * 7) % 100;
            if (!writer.insert(keyword))
                qFatal("insert failed: %s", qPrintable(writer.error().message));
            keywords.push_back(keyword.persistentID);
        }
        QList<qint64> ids(idsPerList);
        for (int day = 0; day < days; ++day) {
            const QDateTime fetchedAt = firstDay.addDays(day);
            const bool keepList = day >= days - keptListDays;
            for (int k = 0; k < keywordCount; ++k) {
                std::optional<QByteArray> list;
                if (keepList) {
                    for (int i = 0; i < idsPerList; ++i)
                        ids[i] = 1'000'000'000LL + k * 1000 + (i + day) % 997;
                    list = packResultIDs(ids);
                }
                RankSnapshot snapshot(fetchedAt, (k + day) % 7 ? std::optional<qint64>((k + day) % 200 + 1) : std::nullopt,
                                      5000, list);
                snapshot.keywordID = keywords[size_t(k)];
                if (!writer.insert(snapshot))
                    qFatal("insert failed: %s", qPrintable(writer.error().message));
            }
            if (!writer.save())
                qFatal("save failed: %s", qPrintable(writer.error().message));
        }
    }

    static void keepAnswer(const QByteArray &line) {
        const QString path = qEnvironmentVariable("VEMRA_BENCH_ASSISTANT_ANSWER");
        if (path.isEmpty())
            return;
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(line) != line.size())
            qFatal("cannot write %s", qPrintable(path));
    }

    // Appends what the socket holds to `into`; true once `into` holds a whole line.
    bool receive(QByteArray &into) const {
        char chunk[65536];
        for (;;) {
            const ssize_t n = ::recv(client, chunk, sizeof chunk, 0);
            if (n > 0) {
                into.append(chunk, n);
                continue;
            }
            if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
                qFatal("the server closed the connection");
            return into.contains('\n');
        }
    }

    // One get_rankings call: from writing the request to reading its whole answer.
    double call() {
        const QByteArray request = QStringLiteral(R"({"jsonrpc":"2.0","id":%1,"method":"tools/call",)"
                                                  R"("params":{"name":"get_rankings","arguments":{"app_id":1}}})")
                                       .arg(++id)
                                       .toUtf8() +
                                   '\n';
        const double cpuStart = processCPUSeconds();
        QElapsedTimer timer;
        timer.start();
        if (!VemraMCP::UnixSocket::writeAll(request, client))
            qFatal("request not sent");
        QEventLoop loop;
        QSocketNotifier readable(client, QSocketNotifier::Read);
        QObject::connect(&readable, &QSocketNotifier::activated, &loop, [&] {
            if (receive(received))
                loop.quit();
        });
        loop.exec();
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        lastCPUSeconds = processCPUSeconds() - cpuStart;
        const qsizetype end = received.indexOf('\n');
        const QByteArrayView line = QByteArrayView(received).first(end);
        if (!line.startsWith(R"({"id":)") || !line.contains(R"("isError":false)"))
            qFatal("unexpected answer: %s", received.left(200).constData());
        answerBytes = end + 1;
        if (id == 1)
            keepAnswer(received.left(end + 1));
        received.remove(0, end + 1);
        return seconds;
    }
};

Rig &rig() {
    static Rig instance;
    return instance;
}

double percentile(std::vector<double> values, double fraction) {
    std::sort(values.begin(), values.end());
    const size_t index = size_t(std::ceil(fraction * double(values.size()))) - 1;
    return values[std::min(index, values.size() - 1)];
}

// One repetition is one call; the aggregates are over the 1,000 calls, also
// those of the counter process_cpu_ms (the process's CPU time of the call).
void BM_GetRankingsOverTheSocket(benchmark::State &state) {
    Rig &r = rig();
    for (auto _ : state)
        state.SetIterationTime(r.call());
    state.counters["process_cpu_ms"] = r.lastCPUSeconds * 1000;
    state.counters["answer_bytes"] = double(r.answerBytes);
    state.counters["store_build_s"] = r.buildSeconds;
}
BENCHMARK(BM_GetRankingsOverTheSocket)
    ->Iterations(1)
    ->Repetitions(calls)
    ->ReportAggregatesOnly(true)
    ->UseManualTime()
    ->ComputeStatistics("p99", [](const std::vector<double> &v) { return percentile(v, 0.99); })
    ->Unit(benchmark::kMillisecond);

// The parts of one call: the tool's handler alone (store reads and the result
// object), and the result written as the text the assistant receives.
void BM_GetRankingsHandler(benchmark::State &state) {
    Rig &r = rig();
    const AssistantTools tools{r.container.get(), r.runner.get(), nullptr, nullptr, nullptr, Platform::Clock::system()};
    const auto arguments = VemraMCP::JSONValue::object({{"app_id", 1}});
    for (auto _ : state)
        benchmark::DoNotOptimize(tools.getRankings(arguments));
}
BENCHMARK(BM_GetRankingsHandler)->Unit(benchmark::kMillisecond);

void BM_GetRankingsResultText(benchmark::State &state) {
    Rig &r = rig();
    const AssistantTools tools{r.container.get(), r.runner.get(), nullptr, nullptr, nullptr, Platform::Clock::system()};
    const VemraMCP::JSONValue result = tools.getRankings(VemraMCP::JSONValue::object({{"app_id", 1}}));
    for (auto _ : state)
        benchmark::DoNotOptimize(
            VemraMCP::MCPServer::toolResult(VemraMCP::JSONValue::textOf(result), false).encoded());
}
BENCHMARK(BM_GetRankingsResultText)->Unit(benchmark::kMillisecond);

// How long the serving thread's event loop went without turning while one line
// was sent and answered.
struct Stall {
    double seconds = 0;      // from the first byte sent to the last byte of the answer
    double longestMs = 0;    // the longest time the event loop did not turn
    double longestCPUMs = 0; // the serving thread's CPU time in its longest such stretch
    // The same until the answer's first byte: while the line is read and
    // dispatched (the answer's transfer to this thread's own client is left out).
    double longestBeforeAnswerMs = 0;
    double longestBeforeAnswerCPUMs = 0;
    QByteArray answer;       // the answer line
};

Stall sendAndWatch(Rig &r, const QByteArray &line) {
    Stall stall;
    QEventLoop loop;
    QElapsedTimer timer;
    timer.start();
    qint64 last = 0;
    qint64 longest = 0;
    double lastCPU = threadCPUSeconds();
    double longestCPU = 0;
    QTimer tick;
    tick.setInterval(0);
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        const qint64 now = timer.nsecsElapsed();
        const double cpu = threadCPUSeconds();
        longest = std::max(longest, now - last);
        longestCPU = std::max(longestCPU, cpu - lastCPU);
        last = now;
        lastCPU = cpu;
    });
    qsizetype sent = 0;
    QSocketNotifier writable(r.client, QSocketNotifier::Write);
    QObject::connect(&writable, &QSocketNotifier::activated, &loop, [&] {
        while (sent < line.size()) {
            const ssize_t n = ::send(r.client, line.constData() + sent, size_t(line.size() - sent), MSG_NOSIGNAL);
            if (n <= 0)
                break;
            sent += n;
        }
        if (sent == line.size())
            writable.setEnabled(false);
    });
    QSocketNotifier readable(r.client, QSocketNotifier::Read);
    QObject::connect(&readable, &QSocketNotifier::activated, &loop, [&] {
        if (stall.answer.isEmpty()) {
            stall.longestBeforeAnswerMs = double(std::max(longest, timer.nsecsElapsed() - last)) / 1e6;
            stall.longestBeforeAnswerCPUMs = std::max(longestCPU, threadCPUSeconds() - lastCPU) * 1000;
        }
        if (r.receive(stall.answer))
            loop.quit();
    });
    tick.start();
    loop.exec();
    stall.seconds = double(timer.nsecsElapsed()) / 1e9;
    stall.longestMs = double(longest) / 1e6;
    stall.longestCPUMs = longestCPU * 1000;
    return stall;
}

// The serving thread (the application's main thread) while one line of 16 MiB
// is read and answered: the longest time its event loop went without turning,
// which is how long a window would stop repainting, and the CPU time that
// thread spent in its longest such stretch (what a loaded machine does not
// inflate). The line is a get_rankings call that carries a text of 16 MiB
// beside its app_id.
void BM_SixteenMiBLineStall(benchmark::State &state) {
    Rig &r = rig();
    const QByteArray head = R"({"jsonrpc":"2.0","id":0,"method":"tools/call","params":{"name":"get_rankings",)"
                            R"("arguments":{"app_id":1,"padding":")";
    const QByteArray tail = "\"}}}";
    const QByteArray line =
        head + QByteArray(16 * 1024 * 1024 - head.size() - tail.size(), 'x') + tail + '\n';
    double longestMs = 0;
    double longestCPUMs = 0;
    for (auto _ : state) {
        const Stall stall = sendAndWatch(r, line);
        state.SetIterationTime(stall.seconds);
        if (!stall.answer.startsWith(R"({"id":0,)") || !stall.answer.contains(R"("isError":false)") ||
            !stall.answer.endsWith('\n'))
            qFatal("unexpected answer: %s", stall.answer.left(200).constData());
        longestMs = std::max(longestMs, stall.longestMs);
        longestCPUMs = std::max(longestCPUMs, stall.longestCPUMs);
    }
    state.counters["longest_stall_ms"] = longestMs;
    state.counters["longest_stall_cpu_ms"] = longestCPUMs;
}
BENCHMARK(BM_SixteenMiBLineStall)->Iterations(BenchSupport::sized(5, 1))->UseManualTime()->Unit(benchmark::kMillisecond);

// One line holding a batch of 100 get_rankings calls: the serving thread's
// longest stall while the batch runs (about one call, not the batch), the
// whole answer's time, its size (some 15 MiB: the calls past that are refused)
// and how many calls were answered.
void BM_GetRankingsBatchStall(benchmark::State &state) {
    Rig &r = rig();
    constexpr int batchCalls = 100;
    QByteArray line = "[";
    for (int i = 1; i <= batchCalls; ++i)
        line += QByteArray(i > 1 ? "," : "") + R"({"jsonrpc":"2.0","id":)" + QByteArray::number(i) +
                R"(,"method":"tools/call","params":{"name":"get_rankings","arguments":{"app_id":1}}})";
    line += "]\n";
    double longestMs = 0;
    double longestCPUMs = 0;
    Stall last;
    for (auto _ : state) {
        last = sendAndWatch(r, line);
        state.SetIterationTime(last.seconds);
        if (!last.answer.startsWith(R"([{"id":1,)") || !last.answer.endsWith("]\n"))
            qFatal("unexpected answer: %s", last.answer.left(200).constData());
        longestMs = std::max(longestMs, last.longestBeforeAnswerMs);
        longestCPUMs = std::max(longestCPUMs, last.longestBeforeAnswerCPUMs);
    }
    state.counters["longest_stall_ms"] = longestMs;
    state.counters["longest_stall_cpu_ms"] = longestCPUMs;
    state.counters["answer_bytes"] = double(last.answer.size());
    state.counters["calls_answered"] = double(last.answer.count(R"("isError":false)"));
}
BENCHMARK(BM_GetRankingsBatchStall)->Iterations(BenchSupport::sized(3, 1))->UseManualTime()->Unit(benchmark::kMillisecond);

// The process's resident memory now, and at its peak since resetPeakMemory(), in MiB.
double memoryMiB(const char *field) {
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qsizetype(std::strlen(field))).trimmed().split(' ').value(0).toDouble() / 1024;
    return 0;
}
void resetPeakMemory() {
    QFile clear("/proc/self/clear_refs");
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// Many lines of 40 get_rankings calls each, written at once on one connection
// and read as they come, while a second connection pings, each ping sent when
// the last one's answer is in: the longest a ping waited, how far the
// process's peak memory rose above what it held before, and how many of the
// lines were answered (all, unless the server closed the connection).
void BM_BatchLinesWhilePinging(benchmark::State &state) {
    Rig &r = rig();
    const int lines = BenchSupport::sized(300, 2);
    const int callsPerLine = BenchSupport::sized(40, 2);
    QByteArray all;
    for (int line = 0, id = 0; line < lines; ++line) {
        all += '[';
        for (int call = 0; call < callsPerLine; ++call)
            all += QByteArray(call > 0 ? "," : "") + R"({"jsonrpc":"2.0","id":)" + QByteArray::number(++id) +
                   R"(,"method":"tools/call","params":{"name":"get_rankings","arguments":{"app_id":1}}})";
        all += "]\n";
    }
    const QByteArray ping = R"({"jsonrpc":"2.0","id":"ping","method":"ping"})"
                            "\n";
    double longestPingMs = 0;
    int answered = 0;
    bool closed = false;
    double peakRiseMiB = 0;
    for (auto _ : state) {
        const int batches = VemraMCP::UnixSocket::connect(r.folder.filePath("mcp.sock"));
        const int pinger = VemraMCP::UnixSocket::connect(r.folder.filePath("mcp.sock"));
        if (batches < 0 || pinger < 0)
            qFatal("cannot connect to the assistant socket");
        ::fcntl(batches, F_SETFL, ::fcntl(batches, F_GETFL) | O_NONBLOCK);
        const double before = memoryMiB("VmRSS:");
        resetPeakMemory();
        QElapsedTimer timer;
        timer.start();
        answered = 0;
        closed = false;
        {
            QEventLoop loop;
            qsizetype sent = 0;
            QSocketNotifier writable(batches, QSocketNotifier::Write);
            QObject::connect(&writable, &QSocketNotifier::activated, &loop, [&] {
                while (sent < all.size()) {
                    const ssize_t n = ::send(batches, all.constData() + sent, size_t(all.size() - sent), MSG_NOSIGNAL);
                    if (n <= 0)
                        break;
                    sent += n;
                }
                if (sent == all.size())
                    writable.setEnabled(false);
            });
            QSocketNotifier readable(batches, QSocketNotifier::Read);
            QObject::connect(&readable, &QSocketNotifier::activated, &loop, [&] {
                char chunk[65536];
                for (;;) {
                    const ssize_t n = ::recv(batches, chunk, sizeof chunk, 0);
                    if (n > 0) {
                        answered += int(std::count(chunk, chunk + n, '\n'));
                        continue;
                    }
                    if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
                        closed = true;
                        loop.quit();
                    }
                    break;
                }
                if (answered == lines)
                    loop.quit();
            });
            qint64 pingSent = timer.nsecsElapsed();
            QByteArray pingAnswer;
            QSocketNotifier pingReadable(pinger, QSocketNotifier::Read);
            QObject::connect(&pingReadable, &QSocketNotifier::activated, &loop, [&] {
                char chunk[4096];
                const ssize_t n = ::recv(pinger, chunk, sizeof chunk, MSG_DONTWAIT);
                if (n <= 0)
                    return;
                pingAnswer.append(chunk, n);
                if (!pingAnswer.endsWith('\n'))
                    return;
                pingAnswer.clear();
                const qint64 now = timer.nsecsElapsed();
                longestPingMs = std::max(longestPingMs, double(now - pingSent) / 1e6);
                pingSent = now;
                VemraMCP::UnixSocket::writeAll(ping, pinger);
            });
            VemraMCP::UnixSocket::writeAll(ping, pinger);
            loop.exec();
        }
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        peakRiseMiB = std::max(peakRiseMiB, memoryMiB("VmHWM:") - before);
        VemraMCP::UnixSocket::closeDescriptor(batches);
        VemraMCP::UnixSocket::closeDescriptor(pinger);
    }
    state.counters["longest_ping_ms"] = longestPingMs;
    state.counters["peak_memory_rise_mib"] = peakRiseMiB;
    state.counters["lines_answered"] = answered;
    state.counters["closed_by_server"] = closed ? 1 : 0;
}
BENCHMARK(BM_BatchLinesWhilePinging)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    Platform::tuneAllocator();   // as the application's main does
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
