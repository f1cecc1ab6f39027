/*
 * Runs Search launches on one device through a child worker process that talks in framed messages.
 * start launches the process, sends a hello carrying the setup, and expects a devices message and
 * then a ready message, each awaited for at least the setup time. launch restarts a lost worker,
 * sends the dataset only when the worker does not already hold the same one, and waits for a
 * single searchFound reply. When a launch's wait, send or decoding fails, or its reply carries an
 * error, worker_ is dropped, so the next launch starts a fresh process and sends the dataset
 * again.
 */
#include "kernelsweep/device/search_worker.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "kernelsweep/device/worker_process.h"
#include "kernelsweep/format/quantity_text.h"

namespace kernelsweep {
namespace {

// The least time a worker gets to choose its device and build the source.
constexpr double kMinimumSetupSeconds = 300;

}  // namespace

SearchWorker::SearchWorker(SweepSetup setup, std::uint32_t deviceSlot)
    : setup_(std::move(setup)), deviceSlot_(deviceSlot) {}

SearchWorker::~SearchWorker() = default;

std::unique_ptr<SearchWorker> SearchWorker::open(const SweepSetup& setup, std::uint32_t deviceSlot,
                                                 SetupReport& report) {
    std::unique_ptr<SearchWorker> worker(new SearchWorker(setup, deviceSlot));
    if (!worker->start(report)) return nullptr;
    return worker;
}

bool SearchWorker::awaitFrame(wire::Frame& frame, double seconds, std::string& error) {
    using Clock = std::chrono::steady_clock;
    // The deadline is measured on a steady clock, so changes to the wall clock do not stretch or
    // cut the wait.
    auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    for (;;) {
        while (worker_->nextFrame(frame)) {
            if (frame.type != static_cast<std::uint32_t>(MessageType::progress)) return true;
            // Each progress frame pushes the deadline a full period ahead, so a long launch that
            // keeps reporting never times out.
            deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            worker_->kill();
            error = "time limit of " + secondsText(seconds) + " exceeded";
            return false;
        }
        pollfd wait{worker_->fd(), POLLIN, 0};
        // poll waits at most one second at a time, so the deadline is rechecked at least once a
        // second; an EINTR simply loops again.
        const int ready = poll(&wait, 1, static_cast<int>(std::min<long long>(left, 1000)));
        if (ready < 0 && errno != EINTR) {
            error = "poll failed";
            return false;
        }
        // When the socket is readable but receiveAvailable reports false, frames already received
        // are still returned first, and only then is the worker reaped for its error.
        if (ready > 0 && !worker_->receiveAvailable()) {
            while (worker_->nextFrame(frame))
                if (frame.type != static_cast<std::uint32_t>(MessageType::progress)) return true;
            error = worker_->reap();
            return false;
        }
    }
}

bool SearchWorker::start(SetupReport& report) {
    holdsDataset_ = false;
    std::string error;
    worker_ = WorkerProcess::start(setup_.workerProgram, setup_.workerEnvironment, error);
    auto failed = [&](const std::string& how) {
        report.failure = SetupFailure::workerFailed;
        report.message = "the worker for device slot " + std::to_string(deviceSlot_) + " did not get ready: " + how;
        worker_.reset();
        return false;
    };
    if (!worker_) return failed(error);
    WorkerHello hello;
    hello.selection = setup_.selection;
    hello.deviceSlot = deviceSlot_;
    hello.sourceText = setup_.sourceText;
    hello.buildOptions = setup_.buildOptions;
    hello.kernels = setup_.kernels;
    hello.contracts = setup_.contracts;
    hello.deviceLogPath = setup_.deviceLogPath;
    if (!worker_->send(static_cast<std::uint32_t>(MessageType::hello), encode(hello))) return failed(worker_->reap());
    // Setup gets the sweep's time limit or 300 seconds, whichever is larger, so a 60-second limit
    // still allows 300 seconds for device choice and the build.
    const double setupSeconds = std::max(setup_.timeoutSeconds, kMinimumSetupSeconds);
    wire::Frame frame;
    // Step 0 must bring a devices message and step 1 a ready message; a setupFailed message at
    // either step ends start with the worker's own report.
    for (int step = 0; step < 2; ++step) {
        if (!awaitFrame(frame, setupSeconds, error)) return failed(error);
        if (frame.type == static_cast<std::uint32_t>(MessageType::setupFailed)) {
            if (!decode(frame.payload, report)) return failed("an unreadable message");
            worker_.reset();
            return false;
        }
        if (step == 0) {
            std::vector<DeviceInfo> devices;
            if (frame.type != static_cast<std::uint32_t>(MessageType::devices) || !decode(frame.payload, devices) ||
                deviceSlot_ >= devices.size())
                return failed("an unexpected message");
            device_ = devices[deviceSlot_];
            selected_ = devices.size();
        } else {
            std::vector<KernelFigures> figures;
            if (frame.type != static_cast<std::uint32_t>(MessageType::ready) || !decode(frame.payload, figures))
                return failed("an unexpected message");
            device_.kernels = figures;
        }
    }
    return true;
}

SearchFoundMessage SearchWorker::launch(SearchLaunchMessage message, const DatasetKey& dataset,
                                        const DatasetBytes& bytes) {
    SearchFoundMessage reply;
    if (!worker_) {
        SetupReport report;
        if (!start(report)) {
            reply.error = report.message;
            return reply;
        }
    }
    // The dataset goes along when the worker holds none or holds one with a different key.
    message.carriesDataset = !holdsDataset_ || !(held_ == dataset);
    message.synthetic = dataset.choice.synthetic;
    message.datasetItems = dataset.choice.items;
    // 0xFFFFFFFF serves here as "no dataset kernel", so host bytes are fetched through bytes()
    // only for a carried, non-synthetic dataset without one.
    const bool built = message.datasetKernelSlot != 0xFFFFFFFFu;
    if (message.carriesDataset && !dataset.choice.synthetic && !built) message.datasetBytes = bytes();
    // When nothing is carried, or the dataset is synthetic, the Cache and the kernel slot are
    // dropped so the worker builds nothing.
    if (!message.carriesDataset || dataset.choice.synthetic) {
        message.cacheBytes.clear();
        message.datasetKernelSlot = 0xFFFFFFFFu;
    }
    std::string error;
    wire::Frame frame;
    if (!worker_->send(static_cast<std::uint32_t>(MessageType::searchLaunch), encode(message)) ||
        !awaitFrame(frame, setup_.timeoutSeconds, error)) {
        // An empty error means the send itself failed, so the reason comes from reaping the
        // worker.
        reply.error = error.empty() ? worker_->reap() : error;
        worker_.reset();
        return reply;
    }
    if (frame.type != static_cast<std::uint32_t>(MessageType::searchFound) || !decode(frame.payload, reply)) {
        reply = SearchFoundMessage{};
        reply.error = "an unexpected message from the worker";
        worker_.reset();
        return reply;
    }
    if (!reply.error.empty()) {
        // The device may be left in any state: the next launch gets a fresh worker.
        worker_->kill();
        worker_.reset();
        holdsDataset_ = false;
        return reply;
    }
    // The dataset counts as held only after a reply without an error.
    holdsDataset_ = true;
    held_ = dataset;
    return reply;
}

}  // namespace kernelsweep
