// The parent's side of the device work: one worker per device, driven from a
// single thread by one poll loop, with a time limit on every wait.

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "kernelsweep/device/device_sweep.h"
#include "kernelsweep/device/worker_messages.h"
#include "kernelsweep/device/worker_process.h"
#include "kernelsweep/format/quantity_text.h"
#include "kernelsweep/limits/kernel_limits.h"

namespace kernelsweep {
namespace {

using Clock = std::chrono::steady_clock;

// The least time a worker gets to choose its device and build the source.
constexpr double kMinimumSetupSeconds = 300;

bool sameCache(const CacheChoice& a, const CacheChoice& b) {
    return a.epoch == b.epoch && a.items == b.items;
}

}  // namespace

struct DeviceSweep::Impl {
    // retired: no worker, a fresh one is started when a slice is due; dead: no
    // worker can be had, the device's remaining slices fail.
    enum class State { awaitingDevices, awaitingReady, idle, running, retired, dead };

    struct Slot {
        std::uint32_t deviceSlot = 0;
        std::unique_ptr<WorkerProcess> worker;
        State state = State::dead;
        Clock::time_point deadline;
        std::size_t nextSlice = 0;
        std::size_t inFlight = 0;
        std::optional<CacheChoice> loadedCache;
        std::string deadReason;
    };

    SweepSetup setup;
    std::vector<DeviceInfo> devices;
    std::vector<Slot> slots;

    // Set while run() works.
    const std::vector<SliceRequest>* slices = nullptr;
    const CacheSource* caches = nullptr;
    const SliceCallback* onSlice = nullptr;
    const ProgressCallback* onProgress = nullptr;

    // The first setup failure, while open() works.
    bool opening = true;
    SetupReport openFailure;

    // The limit on one launch.
    Clock::duration limit() const { return durationOf(setup.timeoutSeconds); }

    // The limit on a worker's setup: a first build of a large kernel can take
    // longer than a short launch limit allows.
    double setupSeconds() const { return std::max(setup.timeoutSeconds, kMinimumSetupSeconds); }

    static Clock::duration durationOf(double seconds) {
        return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    }

    // What a wait that ran out says, in the slot's state.
    std::string timeLimitText(const Slot& slot) const {
        const double seconds = slot.state == State::running ? setup.timeoutSeconds : setupSeconds();
        return "time limit of " + secondsText(seconds) + " exceeded";
    }

    // A slice names its kernel; the worker's slots follow this setup's kernels,
    // which under the simulator are only those it could create, so the slot is
    // found here rather than carried from the plan.
    int kernelSlot(const std::string& name) const {
        const auto found = std::find(setup.kernels.begin(), setup.kernels.end(), name);
        return found == setup.kernels.end() ? -1 : static_cast<int>(found - setup.kernels.begin());
    }

    // Ends an idle slot's worker; the slot's next slice starts a fresh one.
    void retire(Slot& slot) {
        if (slot.state != State::idle && slot.state != State::retired) return;
        slot.worker.reset();
        slot.loadedCache.reset();
        slot.state = State::retired;
    }

    bool startWorker(Slot& slot, std::string& error) {
        slot.worker = WorkerProcess::start(setup.workerProgram, setup.workerEnvironment, error);
        slot.loadedCache.reset();
        if (!slot.worker) return false;
        WorkerHello hello;
        hello.selection = setup.selection;
        hello.deviceSlot = slot.deviceSlot;
        hello.sourceText = setup.sourceText;
        hello.buildOptions = setup.buildOptions;
        hello.kernels = setup.kernels;
        hello.contracts = setup.contracts;
        hello.largestCacheBytes = setup.largestCacheBytes;
        hello.deviceLogPath = setup.deviceLogPath;
        hello.workerPerSlice = setup.workerPerSlice;
        if (!slot.worker->send(static_cast<std::uint32_t>(MessageType::hello), encode(hello))) {
            error = "the worker for device slot " + std::to_string(slot.deviceSlot) +
                    " did not get ready: " + slot.worker->reap();
            slot.worker.reset();
            return false;
        }
        slot.state = State::awaitingDevices;
        slot.deadline = Clock::now() + durationOf(setupSeconds());
        return true;
    }

    // A worker that could not get ready: while opening, the sweep fails; later,
    // the device's remaining slices fail with the reason.
    void setupFailed(Slot& slot, const SetupReport& report) {
        if (slot.worker) slot.worker->kill();
        slot.worker.reset();
        slot.state = State::dead;
        slot.deadReason = report.message;
        if (opening && openFailure.failure == SetupFailure::none) openFailure = report;
    }

    void workerLost(Slot& slot, const std::string& how, SliceFailure kind = SliceFailure::lost) {
        if (slot.state == State::running) {
            SliceOutcome outcome;
            outcome.error = how;
            outcome.failure = kind;
            addKernelFigures(slot, outcome);
            slot.worker.reset();
            slot.state = State::retired;
            deliver(slot, std::move(outcome));
            return;
        }
        SetupReport report;
        report.failure = SetupFailure::workerFailed;
        report.message = "the worker for device slot " + std::to_string(slot.deviceSlot) + " did not get ready: " + how;
        setupFailed(slot, report);
    }

    void deliver(Slot& slot, SliceOutcome&& outcome) {
        const std::size_t index = slot.inFlight;
        if (slot.state == State::running) slot.state = State::idle;
        (*onSlice)(static_cast<std::size_t>(&slot - slots.data()), index, std::move(outcome));
    }

    void handleFrame(Slot& slot, const wire::Frame& frame) {
        const auto type = static_cast<MessageType>(frame.type);
        if (type == MessageType::setupFailed &&
            (slot.state == State::awaitingDevices || slot.state == State::awaitingReady)) {
            SetupReport report;
            if (!decode(frame.payload, report))
                report = {SetupFailure::workerFailed, "malformed message from a worker", ""};
            setupFailed(slot, report);
        } else if (type == MessageType::devices && slot.state == State::awaitingDevices) {
            std::vector<DeviceInfo> found;
            if (!decode(frame.payload, found)) return workerLost(slot, "sent a malformed device list");
            if (devices.empty()) devices = found;
            slot.state = State::awaitingReady;
            slot.deadline = Clock::now() + durationOf(setupSeconds());
        } else if (type == MessageType::ready && slot.state == State::awaitingReady) {
            std::vector<KernelFigures> figures;
            if (!decode(frame.payload, figures)) return workerLost(slot, "sent malformed kernel figures");
            if (slot.deviceSlot < devices.size()) devices[slot.deviceSlot].kernels = figures;
            slot.state = State::idle;
        } else if (type == MessageType::progress && slot.state == State::running) {
            SliceProgress progress;
            if (!decode(frame.payload, progress)) {
                slot.worker->kill();
                return workerLost(slot, "sent a malformed progress message");
            }
            slot.deadline = Clock::now() + limit();
            if (onProgress != nullptr && *onProgress)
                (*onProgress)(static_cast<std::size_t>(&slot - slots.data()), slot.inFlight, progress);
        } else if (type == MessageType::outcome && slot.state == State::running) {
            SliceOutcome outcome;
            if (!decode(frame.payload, outcome)) {
                slot.worker->kill();
                return workerLost(slot, "sent a malformed outcome");
            }
            // After a failed slice the worker may not hold the Cache (its upload
            // may be what failed): the next slice carries it again.
            if (!outcome.error.empty()) {
                slot.loadedCache.reset();
                outcome.failure = SliceFailure::refused;
            }
            addKernelFigures(slot, outcome);
            deliver(slot, std::move(outcome));
        } else if (type == MessageType::lastOutcome && slot.state == State::running) {
            // The device may have lost the worker's context: the worker ends,
            // and the next slice gets a fresh one.
            SliceOutcome outcome;
            if (!decode(frame.payload, outcome)) {
                slot.worker->kill();
                return workerLost(slot, "sent a malformed outcome");
            }
            if (!outcome.error.empty()) outcome.failure = SliceFailure::refused;
            addKernelFigures(slot, outcome);
            slot.worker->reap();
            slot.worker.reset();
            slot.state = State::retired;
            deliver(slot, std::move(outcome));
        } else {
            slot.worker->kill();
            workerLost(slot, "sent an unexpected message");
        }
    }

    // The figures of the kernel of the slot's slice in progress, as its worker
    // reported them when it got ready; null when there are none.
    const KernelFigures* runningKernelFigures(const Slot& slot) const {
        if (slot.state != State::running || slices == nullptr || slot.deviceSlot >= devices.size()) return nullptr;
        const int kernel = kernelSlot((*slices)[slot.inFlight].kernel);
        const std::vector<KernelFigures>& figures = devices[slot.deviceSlot].kernels;
        if (kernel < 0 || static_cast<std::size_t>(kernel) >= figures.size()) return nullptr;
        return &figures[static_cast<std::size_t>(kernel)];
    }

    // A running slice's outcome gets its kernel's figures from the worker's
    // ready message, the one message that carries them.
    void addKernelFigures(const Slot& slot, SliceOutcome& outcome) const {
        if (const KernelFigures* figures = runningKernelFigures(slot)) outcome.kernelFigures = *figures;
    }

    // For beside the signal that killed a worker while it ran a slice: the
    // kernel's private memory when it is large enough to be the cause.
    std::string crashQuestion(const Slot& slot) const {
        const KernelFigures* figures = runningKernelFigures(slot);
        const std::string question = figures ? privateMemoryQuestion(*figures) : "";
        return question.empty() ? "" : "; " + question;
    }

    bool waiting(const Slot& slot) const {
        return slot.state == State::awaitingDevices || slot.state == State::awaitingReady ||
               slot.state == State::running;
    }

    // Waits for the next message, end or time limit of any waiting worker and
    // handles it. False when no worker is waiting.
    bool pumpOnce(int longestWaitMs = 60 * 1000) {
        std::vector<pollfd> fds;
        std::vector<std::size_t> owners;
        Clock::time_point earliest = Clock::time_point::max();
        for (std::size_t i = 0; i < slots.size(); ++i) {
            if (!waiting(slots[i])) continue;
            fds.push_back(pollfd{slots[i].worker->fd(), POLLIN, 0});
            owners.push_back(i);
            earliest = std::min(earliest, slots[i].deadline);
        }
        if (fds.empty()) return false;

        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(earliest - Clock::now()).count();
        const int timeout = static_cast<int>(std::clamp<long long>(wait + 1, 0, longestWaitMs));
        const int ready = poll(fds.data(), fds.size(), timeout);
        if (ready < 0 && errno != EINTR) {
            for (std::size_t owner : owners)
                workerLost(slots[owner], "could not be waited for");
            return true;
        }

        for (std::size_t k = 0; k < fds.size(); ++k) {
            Slot& slot = slots[owners[k]];
            if (!waiting(slot)) continue;
            if (fds[k].revents != 0) {
                const bool open = slot.worker->receiveAvailable();
                wire::Frame frame;
                while (waiting(slot) && slot.worker && slot.worker->nextFrame(frame))
                    handleFrame(slot, frame);
                if (!open && waiting(slot) && slot.worker) {
                    // The same worker object still waits: its stream ended.
                    std::string how = slot.worker->reap();
                    const bool crashed = slot.worker->diedOfSignal();
                    if (crashed) how += crashQuestion(slot);
                    workerLost(slot, how, crashed ? SliceFailure::crashed : SliceFailure::lost);
                }
            } else if (Clock::now() >= slot.deadline) {
                slot.worker->kill();
                workerLost(slot, timeLimitText(slot), SliceFailure::timedOut);
            }
        }
        return true;
    }

    // Sends the slot's next slice, or hands back its remaining slices as failed when
    // its worker could not be restarted.
    void dispatch(Slot& slot) {
        if (slot.state == State::retired && slot.nextSlice < slices->size()) {
            std::string error;
            if (!startWorker(slot, error)) {
                slot.state = State::dead;
                slot.deadReason = error;
            }
        }
        while (slot.state == State::dead && slot.nextSlice < slices->size()) {
            slot.inFlight = slot.nextSlice++;
            SliceOutcome outcome;
            outcome.error = "no worker for the device: " + slot.deadReason;
            outcome.failure = SliceFailure::lost;
            deliver(slot, std::move(outcome));
        }
        if (slot.state != State::idle || slot.nextSlice >= slices->size()) return;

        const SliceRequest& wanted = (*slices)[slot.nextSlice];
        slot.inFlight = slot.nextSlice++;
        SliceMessage request;
        request.range = wanted;
        const int kernel = kernelSlot(wanted.kernel);
        if (kernel < 0) {
            SliceOutcome outcome;
            outcome.error = "kernel \"" + wanted.kernel + "\" was not created";
            outcome.failure = SliceFailure::refused;
            return deliver(slot, std::move(outcome));
        }
        request.kernelSlot = static_cast<std::uint32_t>(kernel);
        if (!slot.loadedCache || !sameCache(*slot.loadedCache, wanted.cache)) {
            request.carriesCache = true;
            request.cacheBytes = (*caches)(wanted.cache);
        }
        slot.state = State::running;
        slot.deadline = Clock::now() + limit();
        if (!slot.worker->send(static_cast<std::uint32_t>(MessageType::slice), encode(request))) {
            const std::string how = slot.worker->reap();
            workerLost(slot, how, slot.worker->diedOfSignal() ? SliceFailure::crashed : SliceFailure::lost);
            return;
        }
        slot.loadedCache = wanted.cache;
    }
};

DeviceSweep::DeviceSweep(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

DeviceSweep::~DeviceSweep() = default;

const std::vector<DeviceInfo>& DeviceSweep::devices() const {
    return impl_->devices;
}

std::unique_ptr<DeviceSweep> DeviceSweep::open(const SweepSetup& setup, SetupReport& failure) {
    auto impl = std::make_unique<Impl>();
    impl->setup = setup;
    auto fail = [&](const SetupReport& report) {
        failure = report;
        return nullptr;
    };

    impl->slots.resize(1);
    std::string error;
    if (!impl->startWorker(impl->slots[0], error)) return fail({SetupFailure::workerFailed, error, ""});
    // The first worker tells how many devices the selection names.
    while (impl->slots[0].state == Impl::State::awaitingDevices)
        impl->pumpOnce();
    if (impl->openFailure.failure != SetupFailure::none) return fail(impl->openFailure);

    const std::size_t count = impl->devices.size();
    impl->slots.resize(count);
    for (std::size_t i = 1; i < count; ++i) {
        impl->slots[i].deviceSlot = static_cast<std::uint32_t>(i);
        if (!impl->startWorker(impl->slots[i], error)) return fail({SetupFailure::workerFailed, error, ""});
    }
    while (impl->openFailure.failure == SetupFailure::none && impl->pumpOnce()) {
    }
    if (impl->openFailure.failure != SetupFailure::none) return fail(impl->openFailure);
    impl->opening = false;
    failure = SetupReport{};
    return std::unique_ptr<DeviceSweep>(new DeviceSweep(std::move(impl)));
}

bool DeviceSweep::run(const std::vector<SliceRequest>& slices, const CacheSource& caches, const SliceCallback& onSlice,
                      const std::atomic<bool>* stop, const std::function<void()>& onTick,
                      const ProgressCallback& onProgress, const std::atomic<bool>* quit) {
    Impl& impl = *impl_;
    impl.slices = &slices;
    impl.caches = &caches;
    impl.onSlice = &onSlice;
    impl.onProgress = &onProgress;
    for (Impl::Slot& slot : impl.slots)
        slot.nextSlice = 0;

    const int tickMs = static_cast<int>(kTickSeconds * 1000);
    bool abandoned = false;
    for (;;) {
        if (quit && quit->load()) {
            // Asked to quit: the launches in progress are not waited for. Their
            // workers end now; a later run starts fresh ones.
            for (Impl::Slot& slot : impl.slots) {
                if (slot.state != Impl::State::running) continue;
                slot.worker->kill();
                slot.worker.reset();
                slot.loadedCache.reset();
                slot.state = Impl::State::retired;
                abandoned = true;
            }
            break;
        }
        const bool stopping = stop && stop->load();
        if (!stopping) {
            for (Impl::Slot& slot : impl.slots)
                impl.dispatch(slot);
        }
        if (onTick) onTick();
        if (!impl.pumpOnce(onTick ? tickMs : 60 * 1000)) break;
    }

    bool finished = !abandoned;
    for (const Impl::Slot& slot : impl.slots)
        finished = finished && slot.nextSlice >= slices.size();
    impl.slices = nullptr;
    impl.caches = nullptr;
    impl.onSlice = nullptr;
    impl.onProgress = nullptr;
    return finished;
}

bool DeviceSweep::runAlone(std::size_t deviceSlot, const std::vector<SliceRequest>& slices, const CacheSource& caches,
                           const SliceCallback& onSlice, const std::atomic<bool>* stop) {
    Impl& impl = *impl_;
    if (deviceSlot >= impl.slots.size()) return false;
    Impl::Slot& alone = impl.slots[deviceSlot];
    impl.retire(alone);
    impl.slices = &slices;
    impl.caches = &caches;
    impl.onSlice = &onSlice;
    for (Impl::Slot& slot : impl.slots)
        slot.nextSlice = &slot == &alone ? 0 : slices.size();

    for (;;) {
        if (!(stop && stop->load())) impl.dispatch(alone);
        if (!impl.pumpOnce()) break;
    }

    const bool finished = alone.nextSlice >= slices.size();
    impl.retire(alone);
    impl.slices = nullptr;
    impl.caches = nullptr;
    impl.onSlice = nullptr;
    return finished;
}

}  // namespace kernelsweep
