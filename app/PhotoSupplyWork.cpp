#include "app/PhotoSupplyWork.h"

#include "photos/DerivedCache.h"
#include "platform/ResidentMemory.h"

#include <QMetaObject>
#include <QtGlobal>

#include <algorithm>
#include <chrono>
#include <ctime>

#ifdef __linux__
#include <linux/ioprio.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace {

// A picture that failed this recently may have been truncated by a slow copy.
constexpr int64_t kRecentFailureNs = 60'000'000'000;
// A library that was never searched before is first looked at only for this many batches'
// worth of pictures. They are imported first, so that a show can start while the rest is
// searched.
constexpr std::size_t kQuickLookBatches = 4;
// How often the worker checks that a library's folders are still there, or back: an
// unplugged drive or a lost network share sends no folder event.
constexpr std::chrono::seconds kRootCheck{5};
// While a show goes through a library larger than the cache, this many batches of photos
// not shown yet are kept ready ahead of it, checked at this interval.
constexpr std::size_t kBatchesAhead = 2;
constexpr std::chrono::seconds kAheadCheck{2};
// During a long import, the photos it made join the catalogue at this interval.
constexpr std::chrono::seconds kShareEvery{20};

// Searches and imports give way to everything else the user runs, the show included, both
// on the processor and on the disk. They use the lowest best-effort I/O priority, because
// the idle class would starve on a busy disk.
void yieldToOtherWork() {
#ifdef __linux__
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 10);
    syscall(SYS_ioprio_set, IOPRIO_WHO_PROCESS, gettid(), IOPRIO_PRIO_VALUE(IOPRIO_CLASS_BE, 7));
#endif
}

} // namespace

int64_t nowNs() {
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

bool PhotoSupply::Work::triedBefore(const std::string& name, const FileStamp& stamp) const {
    const auto failedBefore = failed.find(name);
    return (failedBefore != failed.end() && failedBefore->second == stamp) ||
           givenUp.contains(pathOf(name), stamp);
}

void PhotoSupply::Work::noteFailure(const std::string& name, const ImportJobOutcome& outcome) {
    const std::string path = pathOf(name);
    // For a pipe or device under a picture's name, the stamp comes from the directory entry
    // itself.
    auto stamp = fileStamp(path);
    if (!stamp)
        stamp = entryStamp(path);
    if (!stamp)
        return;
    const auto before = failed.find(name);
    if (before != failed.end() && before->second == *stamp)
        return; // already logged for the file in this state
    failed[name] = *stamp;
    log.add(path, importFailureText(outcome));
    // Trying such a file again costs the whole time allowance again, so it is not tried at
    // the next start either.
    if (outcome.status == ImportStatus::TooSlow)
        givenUp.add(path, *stamp);
}

void PhotoSupply::Work::run() {
    yieldToOtherWork();
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        const auto due = [this] { return scanRequested && (!paused || lookDuringShow); };
        busy = due();
        const bool asked = wake.wait_for(lock, kRootCheck, [&] { return stopping || due(); });
        if (stopping)
            break;
        if (!asked) {
            if (paused || !library)
                continue;
            // Not under the lock: a hanging network share must not block the program's
            // side.
            lock.unlock();
            const std::vector<bool> present = rootsPresent();
            lock.lock();
            if (stopping)
                break;
            if (present == rootsSeen)
                continue;
        }
        scanRequested = false;
        lookDuringShow = false;
        busy = true;
        scanOnce(lock);
    }
    finished = true;
    wake.notify_all();
}

ImportPlan PhotoSupply::Work::look(std::vector<std::string>& folders, LookReport& report,
                                   std::vector<std::string>& ready) {
    if (!library) {
        ImportPlan plan = planImports(setup.folder, setup.target, nowNs(), kSettleNs);
        report.pictures = plan.wantedEntries.size() + plan.blocked.size() + plan.notFiles.size();
        return plan;
    }
    std::set<std::string> changed;
    {
        const std::lock_guard<std::mutex> guard(mutex);
        changed.swap(changedFolders);
    }
    const std::vector<bool> present = rootsPresent();
    const std::size_t firstPictures =
        library->searchedBefore()
            ? SIZE_MAX
            : kQuickLookBatches * static_cast<std::size_t>(std::max(setup.batchSize, 1));
    LibraryLook found =
        library->look([this] { return !cancel.load(); }, firstPictures, changed, mostImports());
    folders = std::move(found.folders);
    ready = std::move(found.readyPhotos);
    report.pictures = found.pictures;
    report.foldersSeen = found.foldersSeen;
    report.foldersRead = found.foldersRead;
    report.rootsMissing = found.rootsMissing;
    report.partial = found.partial;
    const std::lock_guard<std::mutex> guard(mutex);
    rootsSeen = present;
    return std::move(found.plan);
}

std::vector<bool> PhotoSupply::Work::rootsPresent() const {
    std::vector<bool> present;
    if (library)
        for (const std::string& root : setup.roots)
            present.push_back(platform::isDirectory(root));
    return present;
}

std::size_t PhotoSupply::Work::unreadableNow() const {
    std::size_t count = 0;
    for (const auto& [name, stamp] : failed) {
        const std::string path = pathOf(name);
        auto now = fileStamp(path);
        if (!now)
            now = entryStamp(path);
        count += now && *now == stamp;
    }
    return count;
}

void PhotoSupply::Work::publish(LookReport report) {
    if (stopping)
        return;
    QMetaObject::invokeMethod(
        owner, [owner = owner, report = std::move(report)] { owner->noteLook(report); },
        Qt::QueuedConnection);
}

bool PhotoSupply::Work::makeRoom(int64_t& cacheHolds, int64_t entryBytes) {
    const int64_t limit = setup.cacheLimitBytes;
    if (cacheHolds + entryBytes <= limit)
        return true;
    std::set<std::string> keep;
    {
        const std::lock_guard<std::mutex> guard(mutex);
        keep = pinned;
    }
    // Make room for several entries at once, because each trim lists the whole cache. Only
    // shown photos are dropped: a photo not shown yet waits for its show, so a cache too
    // small for every picture is not refilled over and over with photos that nobody sees.
    const int64_t room = entryBytes + std::min<int64_t>(64 * entryBytes, limit / 10);
    cacheHolds = trimCache(setup.target.cacheFolder, std::max<int64_t>(limit - room, 0), keep);
    if (cacheHolds + entryBytes <= limit)
        return true;
    const std::lock_guard<std::mutex> guard(mutex);
    roomWanted = true; // once a show has shown its photos, they make room
    return false;
}

bool PhotoSupply::Work::showing() {
    const std::lock_guard<std::mutex> guard(mutex);
    return paused;
}

bool PhotoSupply::Work::mayImport(std::unique_lock<std::mutex>& guard, bool outgrowsCache) {
    const std::size_t ahead =
        kBatchesAhead * static_cast<std::size_t>(std::max(setup.batchSize, 1));
    for (;;) {
        if (stopping)
            return false;
        if (!paused)
            return true;
        if (!library || !outgrowsCache)
            return false;
        guard.unlock();
        const std::size_t waiting = countUnshownCacheEntries(setup.target.cacheFolder);
        guard.lock();
        if (stopping || !paused)
            continue;
        if (waiting < ahead)
            return true;
        wake.wait_for(guard, kAheadCheck);
    }
}

void PhotoSupply::Work::scanOnce(std::unique_lock<std::mutex>& lock) {
    lock.unlock();
    Pass pass;
    ImportPlan plan = look(pass.folders, pass.report, pass.ready);
    const bool cut = tidyUp(plan, pass);
    // What is ready is shared before the imports and while they run, so that a show need
    // not wait for all of them: at once when a batch is ready, then from time to time.
    pass.batchShared = pass.ready.size() >= batchSize();
    if (library && !plan.toImport.empty())
        share(pass, true);
    const bool allTried = importPictures(plan, pass);
    // The folder watch reports new, removed and renamed files, but not more bytes written
    // into a file. So a picture that failed while it was still being written is looked at
    // again until it has not changed for a while.
    const int64_t now = nowNs();
    for (const auto& [name, stamp] : failed)
        pass.lookAgain |= now - stamp.mtimeNs < kRecentFailureNs;
    // Pictures left out of a look that was cut short are imported in the next look.
    pass.lookAgain |= cut && allTried;
    if (library)
        library->keep();
    handOver(lock, pass);
}

bool PhotoSupply::Work::tidyUp(ImportPlan& plan, Pass& pass) {
    // Photos that the earlier version wrote beside the pictures are removed once seen;
    // nothing else there is touched.
    for (const std::string& leftover : plan.leftovers)
        pass.changed |= platform::removeFile(pathOf(leftover));
    const std::string& cache = setup.target.cacheFolder;
    if (plan.folderRead && !cache.empty())
        pass.changed |= dropCacheEntriesExcept(
                            cache, {plan.wantedEntries.begin(), plan.wantedEntries.end()}) > 0;
    std::vector<std::string>().swap(plan.wantedEntries); // a large library has many
    pass.lookAgain = !plan.settling.empty();
    for (const std::string& name : plan.blocked)
        noteFailure(name, {ImportJobResult::NameTaken, ImportStatus::Ok});
    for (const std::string& name : plan.notFiles)
        noteFailure(name, {ImportJobResult::Failed, ImportStatus::CannotOpen});
    // A library larger than the cache is planned only as far as fits in one look.
    return library && plan.toImport.size() >= mostImports();
}

void PhotoSupply::Work::share(Pass& pass, bool more) {
    LookReport now = pass.report;
    for (const auto* list : {&pass.ready, &pass.made})
        for (const std::string& entry : *list)
            if (platform::fileExists(entry)) // it may have been dropped to make room
                now.readyPhotos.push_back(entry);
    now.unreadable = unreadableNow();
    now.moreToCome = more;
    pass.lastShared = std::chrono::steady_clock::now();
    const std::lock_guard<std::mutex> guard(mutex);
    publish(std::move(now));
}

bool PhotoSupply::Work::importPictures(const ImportPlan& plan, Pass& pass) {
    const std::string& cache = setup.target.cacheFolder;
    int64_t cacheHolds = cacheBytes(listCacheEntries(cache));
    if (cacheHolds > setup.cacheLimitBytes && !cache.empty()) {
        // The limit is smaller than before: the cache is trimmed down to it, dropping
        // photos not shown yet too.
        std::set<std::string> keep;
        {
            const std::lock_guard<std::mutex> guard(mutex);
            keep = pinned;
        }
        cacheHolds = trimCache(cache, setup.cacheLimitBytes, keep, INT64_MAX,
                               UnshownEntries::DroppedWhenNeeded);
    }
    // The pictures still to come do not fit beside what the cache holds.
    const bool outgrowsCache =
        library && cacheHolds + static_cast<int64_t>(plan.toImport.size()) * entryBytes() >
                       setup.cacheLimitBytes;
    for (const std::string& name : plan.toImport) {
        {
            std::unique_lock<std::mutex> guard(mutex);
            if (!mayImport(guard, outgrowsCache)) {
                // The import continues from here once the show is over.
                pass.lookAgain = true;
                return false;
            }
        }
        const std::string path = pathOf(name);
        const auto stamp = fileStamp(path);
        if (!stamp)
            continue;
        if (triedBefore(name, *stamp)) {
            failed[name] = *stamp; // given up in an earlier run: counts as unreadable
            continue;
        }
        if (!makeRoom(cacheHolds, entryBytes()))
            return false; // full of entries in use: the rest waits for room
        const ImportJobOutcome outcome =
            setup.library
                ? importIntoFolder(platform::folderPart(path), platform::fileNamePart(path),
                                   setup.target, setup.limits, &cancel)
                : importIntoFolder(setup.folder, name, setup.target, setup.limits, &cancel);
        switch (outcome.result) {
        case ImportJobResult::Imported:
            failed.erase(name);
            pass.made.push_back(cacheEntryPath(cache, path, *stamp, derivedFormOf(setup.target)));
            cacheHolds += entryBytes();
            pass.changed = true;
            if (!library)
                break;
            library->noteImported(path);
            if ((!pass.batchShared && pass.ready.size() + pass.made.size() >= batchSize()) ||
                std::chrono::steady_clock::now() - pass.lastShared > kShareEvery || showing()) {
                pass.batchShared = true;
                share(pass, true);
            }
            break;
        case ImportJobResult::Changing:
        case ImportJobResult::Cancelled:
            pass.lookAgain = true;
            break;
        case ImportJobResult::Failed:
        case ImportJobResult::NameTaken:
            noteFailure(name, outcome);
            if (library)
                library->noteImported(path); // permanently, until the file changes
            break;
        }
    }
    return true;
}

void PhotoSupply::Work::handOver(std::unique_lock<std::mutex>& lock, Pass& pass) {
    // A quick first look is followed at once by the full search.
    const bool searchOn = pass.report.partial;
    {
        std::unique_lock<std::mutex> guard(mutex);
        const bool more = pass.lookAgain || scanRequested || searchOn;
        guard.unlock();
        share(pass, more);
    }
    // A look at a large library allocates and frees a lot of memory. Give it back to the
    // system, so that the program stays small while it waits in the tray.
    platform::giveBackFreedMemory();
    lock.lock();
    if (searchOn && !stopping)
        scanRequested = true;
    // Under the lock: once stop() has set `stopping`, the supply may be gone.
    if (pass.changed && !stopping)
        QMetaObject::invokeMethod(
            owner, [owner = owner, made = std::move(pass.made)] { owner->noteImported(made); },
            Qt::QueuedConnection);
    if (!pass.folders.empty() && !stopping)
        QMetaObject::invokeMethod(
            owner,
            [owner = owner, folders = std::move(pass.folders)] { owner->watchFolders(folders); },
            Qt::QueuedConnection);
    if (pass.lookAgain && !stopping) {
        // Files still being written are looked at again once they have had time to settle;
        // while paused, the request is kept until the show is over.
        if (!paused)
            wake.wait_for(lock, std::chrono::nanoseconds(kSettleNs), [this] { return stopping; });
        scanRequested = true;
    }
}
