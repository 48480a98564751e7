#pragma once
// Running coroutines to completion from a test.
//
//   auto value = TestSupport::runTask(client.lookup(...));             // real event loop
//   auto value = TestSupport::runVirtual(clock, runner.refresh(...));   // virtual time
//
// runTask runs the event loop until the task ends (failing the test after
// `realTimeoutMs`, a generous limit: a busy machine runs sanitised tests
// slowly, and the wait ends with the task). runVirtual does the same, and whenever the loop has been
// quiet for a moment while coroutines sleep on the VirtualClock, it jumps the
// clock to the next deadline, so minutes of back-off take no real time.
// Both rethrow what the task threw.
//
// Every wait here runs a QEventLoop that the task's end or a timer quits, so a
// waiting test sleeps in the loop instead of polling it (processEvents with a
// time limit ignores WaitForMoreEvents and keeps a core busy).
#include "Platform/Clock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <variant>

namespace TestSupport {

// Whether a task has ended, and whom to tell when it does.
struct TaskEnd {
    bool done = false;
    std::function<void()> onDone;

    void finish() {
        done = true;
        if (onDone)
            onDone();
    }
};

template <typename T>
struct TaskOutcome : TaskEnd {
    std::conditional_t<std::is_void_v<T>, std::monostate, std::optional<T>> value;
    std::exception_ptr error;
};

template <typename T>
QCoro::Task<void> captureOutcome(QCoro::Task<T> task, std::shared_ptr<TaskOutcome<T>> outcome) {
    try {
        if constexpr (std::is_void_v<T>)
            co_await std::move(task);
        else
            outcome->value.emplace(co_await std::move(task));
    } catch (...) {
        outcome->error = std::current_exception();
    }
    outcome->finish();
}

// Runs the event loop until `end` is done or `ms` real milliseconds have passed.
void waitFor(TaskEnd &end, int ms);

struct TaskTimeout : std::runtime_error {
    TaskTimeout() : std::runtime_error("task did not finish in time") {}
};

template <typename T>
T finishOutcome(const std::shared_ptr<TaskOutcome<T>> &outcome) {
    if (!outcome->done) {
        ADD_FAILURE() << "coroutine did not finish in time";
        throw TaskTimeout();
    }
    if (outcome->error)
        std::rethrow_exception(outcome->error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*outcome->value);
}

template <typename T>
T runTask(QCoro::Task<T> task, int realTimeoutMs = 60000) {
    auto outcome = std::make_shared<TaskOutcome<T>>();
    captureOutcome(std::move(task), outcome);
    waitFor(*outcome, realTimeoutMs);
    return finishOutcome(outcome);
}

// Delivers the posted events, and those they post in turn, until a turn of
// the loop delivers no event (at most `maxTurns` turns), without waiting any
// real time. Afterwards, work driven only by posted events and virtual time
// has done all it would do, so a test can assert that something did not
// happen. Timers due later, sockets and other threads are not waited for:
// wait for their state (spinUntil) or for a later request that must come
// after them.
void drainEvents(int maxTurns = 1000);

// Runs the real event loop for `ms` milliseconds (lets sockets and timers work).
void spinFor(int ms);

// Runs the real event loop until `holds()` is true or `realTimeoutMs` passed;
// with a clock, jumps it to its next deadline whenever the loop was quiet for
// a moment while something sleeps on it. Gives holds(). The limit is generous
// and the wait ends as soon as the state holds.
bool spinUntil(const std::function<bool()> &holds, Platform::VirtualClock *clock = nullptr,
               int realTimeoutMs = 60000);

template <typename T>
T runVirtual(Platform::VirtualClock &clock, QCoro::Task<T> task, int realTimeoutMs = 60000, int quietMs = 15) {
    auto outcome = std::make_shared<TaskOutcome<T>>();
    captureOutcome(std::move(task), outcome);
    QElapsedTimer timer;
    timer.start();
    while (!outcome->done && timer.elapsed() < realTimeoutMs) {
        waitFor(*outcome, quietMs);
        if (!outcome->done && clock.sleeperCount() > 0)
            clock.advanceToNextDeadline();
    }
    return finishOutcome(outcome);
}

} // namespace TestSupport
