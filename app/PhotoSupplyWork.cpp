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

// A picture that failed this recently may have been cut short by a slow copy.
constexpr int64_t kRecentFailureNs = 60'000'000'000;
// A library never searched before is first looked at for this many batches' pictures only:
// they are imported first, so that a show is possible while the rest is searched.
constexpr std::size_t kQuickLookBatches = 4;
// How often the worker checks that a library's folders are still there, or back: a drive
// unplugged or a share gone sends no folder event.
constexpr std::chrono::seconds kRootCheck{5};
// While a show goes through a library larger than the cache, this many batches of photos
// not shown yet are kept ready ahead of it, and looked at this often.
constexpr std::size_t kBatchesAhead = 2;
constexpr std::chrono::seconds kAheadCheck{2};
// While a long import goes on, the photos it made join the catalogue this often.
constexpr std::chrono::seconds kShareEvery{20};

// Searches and imports give way to everything else the user runs, the show included: on
// the processor and on the disk (the lowest best-effort I/O priority, which the idle
// class would starve on a busy disk).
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
    // A pipe or device under a picture's name is told by the entry itself.
    auto stamp = fileStamp(path);
    if (!stamp)
        stamp = entryStamp(path);
    if (!stamp)
        return;
    const auto before = failed.find(name);
    if (before != failed.end() && before->second == *stamp)
        return; // said once for the file as it is
    failed[name] = *stamp;
    log.add(path, importFailureText(outcome));
    // Trying such a file costs the whole allowance again: not at the next start either.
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
            // Not under the lock: a share that hangs must not hold up the program's side.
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
    // Room for several at once: each trim lists the whole cache. Only shown photos go: one
    // not shown yet waits for its show, so a cache too small for every picture is not
    // filled over and over with photos no one sees.
    const int64_t room = entryBytes + std::min<int64_t>(64 * entryBytes, limit / 10);
    cacheHolds = trimCache(setup.target.cacheFolder, std::max<int64_t>(limit - room, 0), keep);
    if (cacheHolds + entryBytes <= limit)
        return true;
    const std::lock_guard<std::mutex> guard(mutex);
    roomWanted = true; // a show's photos, once shown, make room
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
    // What is ready is shared before the imports and while they go on, so that a show need
    // not wait for all of them: at once when a batch is there, then now and then.
    pass.batchShared = pass.ready.size() >= batchSize();
    if (library && !plan.toImport.empty())
        share(pass, true);
    const bool allTried = importPictures(plan, pass);
    // The folder watch reports new, removed and renamed files, not more bytes written into
    // one: a picture that failed while it was still being written is looked at again until
    // it has been left alone for a while.
    const int64_t now = nowNs();
    for (const auto& [name, stamp] : failed)
        pass.lookAgain |= now - stamp.mtimeNs < kRecentFailureNs;
    // Pictures left out of a look cut short come in the next.
    pass.lookAgain |= cut && allTried;
    if (library)
        library->keep();
    handOver(lock, pass);
}

bool PhotoSupply::Work::tidyUp(ImportPlan& plan, Pass& pass) {
    // Photos the earlier way wrote beside the pictures go once seen; nothing else there is
    // touched.
    for (const std::string& leftover : plan.leftovers)
        pass.changed |= platform::removeFile(pathOf(leftover));
    const std::string& cache = setup.target.cacheFolder;
    if (plan.folderRead && !cache.empty())
        pass.changed |= dropCacheEntriesExcept(
                            cache, {plan.wantedEntries.begin(), plan.wantedEntries.end()}) > 0;
    std::vector<std::string>().swap(plan.wantedEntries); // a large library's are many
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
            if (platform::fileExists(entry)) // room may have been made from it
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
        // A smaller limit than before: the cache comes down to it, photos not shown yet too.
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
                // Picked up again where it stands once the show is over.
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
            return false; // full of what is in use: the rest waits for room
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
                library->noteImported(path); // for good, until it changes
            break;
        }
    }
    return true;
}

void PhotoSupply::Work::handOver(std::unique_lock<std::mutex>& lock, Pass& pass) {
    // A quick first look is followed at once by the whole search.
    const bool searchOn = pass.report.partial;
    {
        std::unique_lock<std::mutex> guard(mutex);
        const bool more = pass.lookAgain || scanRequested || searchOn;
        guard.unlock();
        share(pass, more);
    }
    // A look at a large library allocates and frees much: give it back to the system, so
    // that the program in the tray stays small.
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
        // a pause keeps the request until the show is over.
        if (!paused)
            wake.wait_for(lock, std::chrono::nanoseconds(kSettleNs), [this] { return stopping; });
        scanRequested = true;
    }
}
