#include "app/PhotoSupply.h"

#include "app/Application.h"
#include "app/CAllocTex.h"
#include "app/GivenUpImports.h"
#include "photos/CatalogueRefresh.h"
#include "photos/DerivedCache.h"
#include "photos/LibraryLook.h"
#include "photos/ConvertNewPhotos.h"
#include "platform/CacheFolder.h"
#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "settings/CIniFile.h"

#include <QFileSystemWatcher>
#include <QtGlobal>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <map>
#include <mutex>
#include <thread>

#ifdef __GLIBC__
#include <malloc.h>
#endif
#ifdef __linux__
#include <sys/resource.h>
#include <unistd.h>
#endif

PhotoSupply* photoSupply = nullptr;

namespace {

// A file changed this recently may still be being copied in.
constexpr int64_t kSettleNs = 1'500'000'000;
// A picture that failed this recently may have been cut short by a slow copy.
constexpr int64_t kRecentFailureNs = 60'000'000'000;
// Folder events come in bursts (a copy of many files); one look after the burst.
constexpr int kCoalesceMs = 300;
// Folder watches a library takes at most, well within the usual inotify limit (8192 per
// user on older systems): the other folders are looked at again before each show.
constexpr std::size_t kMostWatches = 2048;
// The longest the end of the program waits for a cancelled import.
constexpr std::chrono::milliseconds kStopWait{1000};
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

int64_t nowNs() {
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// Imports give way to everything else the user runs, the show included.
void yieldToOtherWork() {
#ifdef __linux__
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 10);
#endif
}

} // namespace

// Everything the worker thread touches. The supply and the thread each hold it, so that a
// worker left behind by stop() keeps what it uses; once `stopping` is set (under `mutex`)
// it no longer reaches the supply.
struct PhotoSupply::Work {
    Work(PhotoSupplySetup setupIn, PhotoSupply* ownerIn)
        : setup(std::move(setupIn)), log(setup.logPath), givenUp(setup.givenUpPath),
          owner(ownerIn) {
        if (setup.library)
            library.emplace(LibraryLookSetup{setup.roots, setup.exclusions, setup.exclusionText,
                                             setup.target, setup.indexFolder});
    }

    void run();
    void scanOnce(std::unique_lock<std::mutex>& lock);
    // The plan of what the folder or library needs now; what it found goes to `report`,
    // a library's folders to `folders`, to be watched.
    ImportPlan look(std::vector<std::string>& folders, LookReport& report,
                    std::vector<std::string>& ready);
    // Pictures that failed, as they are now.
    std::size_t unreadableNow() const;
    // Which of a library's folders are there now (none for the program's own folder).
    std::vector<bool> rootsPresent() const;
    // Hands the report to the supply on its thread (under `mutex`).
    void publish(LookReport report);
    // Drops the shown cache entries used longest ago (not the pinned batch) until one more
    // fits; false when it still does not.
    bool makeRoom(int64_t& cacheHolds, int64_t entryBytes);
    // Whether the next import may run now. While a show runs imports wait, except in a
    // library larger than the cache: there the next batches are made while the show goes
    // through the present ones, so that it moves on through the whole library.
    bool mayImport(std::unique_lock<std::mutex>& guard, bool outgrowsCache);
    // A show runs: what is made joins it at its next batch.
    bool showing();
    // Logs a picture that cannot be imported, once for each state of the file.
    void noteFailure(const std::string& name, const ImportJobOutcome& outcome);
    bool triedBefore(const std::string& name, const FileStamp& stamp) const;
    // Plans name pictures by their name in the folder, or in a library by their path.
    std::string pathOf(const std::string& name) const {
        return !name.empty() && name[0] == '/' ? name : platform::joinPath(setup.folder, name);
    }

    const PhotoSupplySetup setup;
    std::optional<LibraryLooker> library;
    ImportLog log;
    GivenUpImports givenUp;
    PhotoSupply* const owner;
    std::atomic<bool> cancel{false};

    std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;
    bool paused = false;
    bool scanRequested = true;
    bool busy = true; // a scan or import is planned or running
    bool finished = false;
    // Originals that failed, with the state they failed in: not tried again until changed.
    std::map<std::string, FileStamp> failed;
    // The cache entries of the batch a show is about to build: never dropped for room.
    std::set<std::string> pinned;
    // Library folders the watch saw change since the last look: listed again.
    std::set<std::string> changedFolders;
    std::vector<bool> rootsSeen; // rootsPresent() at the last look
    // An import waited for room that only a show can make: looked at again after a show,
    // or between two of its batches (a look that then imports only what is needed ahead).
    bool roomWanted = false;
    bool lookDuringShow = false;
};

namespace {

// A library's folders are at least the photo folder itself.
PhotoSupplySetup withRoots(PhotoSupplySetup setup) {
    if (setup.library && setup.roots.empty())
        setup.roots = {setup.folder};
    return setup;
}

} // namespace

PhotoSupply::PhotoSupply(PhotoSupplySetup setup)
    : setup_(withRoots(std::move(setup))), work_(std::make_shared<Work>(setup_, this)) {}

PhotoSupply::~PhotoSupply() {
    stop();
    if (photoSupply == this)
        photoSupply = nullptr;
}

void PhotoSupply::start() {
    watcher_ = new QFileSystemWatcher(this);
    if (watcher_->addPath(QString::fromStdString(setup_.folder)))
        watched_.insert(setup_.folder);
    coalesce_ = new QTimer(this);
    coalesce_->setSingleShot(true);
    coalesce_->setInterval(kCoalesceMs);
    connect(watcher_, &QFileSystemWatcher::directoryChanged, this,
            [this](const QString& folder) { noteFolderChanged(folder.toStdString()); });
    connect(coalesce_, &QTimer::timeout, this, [this] { requestScan(); });
    std::thread([work = work_] { work->run(); }).detach();
    started_ = true;
}

void PhotoSupply::stop() {
    Work& work = *work_;
    std::unique_lock<std::mutex> lock(work.mutex);
    work.stopping = true;
    work.cancel = true;
    work.wake.notify_all();
    if (!started_ || waited_)
        return;
    waited_ = true;
    // A cancelled decode ends at its next step; what cannot end that soon is left behind.
    work.wake.wait_for(lock, kStopWait, [&] { return work.finished; });
}

bool PhotoSupply::workLeftBehind() const {
    const std::lock_guard<std::mutex> lock(work_->mutex);
    return waited_ && !work_->finished;
}

void PhotoSupply::setPaused(bool paused) {
    {
        const std::lock_guard<std::mutex> lock(work_->mutex);
        work_->paused = paused;
        if (!paused && std::exchange(work_->roomWanted, false))
            work_->scanRequested = true;
    }
    work_->wake.notify_all();
}

bool PhotoSupply::settled() const {
    if (coalesce_ && coalesce_->isActive())
        return false;
    const std::lock_guard<std::mutex> lock(work_->mutex);
    return !work_->busy && !work_->scanRequested;
}

void PhotoSupply::noteFolderChanged(const std::string& folder) {
    {
        const std::lock_guard<std::mutex> lock(work_->mutex);
        work_->changedFolders.insert(folder);
    }
    catalogueStale_ = true;
    bmpsWaiting_ = setup_.convertBmps;
    coalesce_->start();
}

void PhotoSupply::requestScan() {
    {
        const std::lock_guard<std::mutex> lock(work_->mutex);
        work_->scanRequested = true;
    }
    work_->wake.notify_all();
}

void PhotoSupply::noteImported(const std::vector<std::string>& made) {
    madeAgain_.insert(made.begin(), made.end());
    catalogueStale_ = true;
}

void PhotoSupply::watchFolders(const std::vector<std::string>& folders) {
    for (const std::string& folder : folders) {
        if (watched_.count(folder))
            continue;
        // A watch that cannot be added (the system's limit, a folder gone) costs only
        // itself: that folder is looked at again before each show.
        if (watched_.size() < kMostWatches && watcher_->addPath(QString::fromStdString(folder)))
            watched_.insert(folder);
        else
            someUnwatched_ = true;
    }
}

void PhotoSupply::convertNewBmps() {
    const ImportTarget& target = setup_.target;
    const int64_t now = nowNs();
    bool settling = false;
    convertNewPhotos(setup_.folder, [&](const std::string& name) {
        const std::string path = platform::joinPath(setup_.folder, name);
        if (!isImportableName(name)) // the show's temporary copy
            return false;
        const auto size = readBmpSize(path);
        // Other sizes are imported, fitted to the texture, and the BMP is kept.
        if (!size || size->width != target.width || size->height != target.height)
            return false;
        const auto stamp = fileStamp(path);
        if (stamp && now - stamp->mtimeNs < kSettleNs) {
            settling = true;
            return false;
        }
        return true;
    });
    bmpsWaiting_ = settling;
    if (settling)
        coalesce_->start(static_cast<int>(kSettleNs / 1'000'000));
}

ShowSupply PhotoSupply::prepareShow(CAllocTex& core) {
    if (someUnwatched_) {
        catalogueStale_ = true;
        requestScan();
    }
    if (bmpsWaiting_)
        convertNewBmps();
    if (catalogueStale_)
        refreshCatalogue(core);
    // A photo that failed to load may be a damaged cache entry: a look makes it again.
    if (core.catalogue.setAside.size() != setAsideSeen_) {
        setAsideSeen_ = core.catalogue.setAside.size();
        requestScan();
    }
    // Photos of a library whose folders are all gone wait for them to come back.
    const bool libraryGone = setup_.library && look_.rootsMissing;
    if (!libraryGone &&
        core.catalogue.photoFiles.size() >= static_cast<std::size_t>(core.settings.L)) {
        pinBatch(core);
        return ShowSupply::Ready;
    }
    if (setup_.library)
        return ShowSupply::Waiting;
    return settled() && !bmpsWaiting_ ? ShowSupply::TooFew : ShowSupply::Waiting;
}

void PhotoSupply::joinDuringShow(CAllocTex& core) {
    if (!setup_.library)
        return;
    if (catalogueStale_)
        refreshCatalogue(core);
    pinBatch(core);
    {
        // The batch just shown may make room for the next pictures, now.
        const std::lock_guard<std::mutex> lock(work_->mutex);
        if (std::exchange(work_->roomWanted, false)) {
            work_->scanRequested = true;
            work_->lookDuringShow = true;
        }
    }
    // An import waiting for photos to be shown counts them again.
    work_->wake.notify_all();
}

void PhotoSupply::refreshCatalogue(CAllocTex& core) {
    catalogueStale_ = false;
    for (const std::string& name : madeAgain_)
        core.catalogue.setAside.erase(name);
    madeAgain_.clear();
    PhotoCatalogue& catalogue = core.catalogue;
    const auto offset = static_cast<std::size_t>(catalogue.batchOffset);
    const std::string next =
        offset < catalogue.photoFiles.size() ? catalogue.photoFiles[offset] : "";
    if (setup_.library)
        catalogue.libraryPhotos = look_.readyPhotos;
    ::refreshCatalogue(catalogue, core.settings, catalogue.setAside);
    core.pool.textureSlots.resize(static_cast<std::size_t>(core.settings.L));
    // Photos shown before the window may have left to make room: the window stays at the
    // photo it was at (at the start of its batch), so that none is skipped.
    const auto at = std::find(catalogue.photoFiles.begin(), catalogue.photoFiles.end(), next);
    const int32_t L = core.settings.L;
    if (setup_.library && L > 0 && !next.empty() && at != catalogue.photoFiles.end()) {
        const auto moved = static_cast<int32_t>(at - catalogue.photoFiles.begin()) / L * L;
        if (moved + L <= catalogue.usablePhotoCount)
            catalogue.batchOffset = moved;
    }
}

void PhotoSupply::pinBatch(const CAllocTex& core) {
    const PhotoCatalogue& catalogue = core.catalogue;
    std::set<std::string> batch;
    for (int32_t i = 0; i < core.settings.L; ++i) {
        const auto at = static_cast<std::size_t>(catalogue.batchOffset + i);
        if (at < catalogue.photoFiles.size())
            batch.insert(catalogue.photoFiles[at]);
    }
    const std::lock_guard<std::mutex> lock(work_->mutex);
    work_->pinned = std::move(batch);
}

void PhotoSupply::noteLook(LookReport report) {
    look_ = std::move(report);
    looked_ = true;
    if (!setup_.library)
        return;
    catalogueStale_ = true;
    const std::size_t ready = look_.readyPhotos.size();
    qInfo("norvi: library: %zu pictures in %zu folders (%zu read, %zu from the index)%s; %zu "
          "photos ready",
          look_.pictures, look_.foldersSeen, look_.foldersRead,
          look_.foldersSeen - std::min(look_.foldersSeen, look_.foldersRead),
          look_.partial ? ", partial" : "", ready);
    if (!showPossibleLogged_ && !look_.rootsMissing &&
        ready >= static_cast<std::size_t>(setup_.batchSize)) {
        showPossibleLogged_ = true;
        qInfo("norvi: library: a show can start (%zu photos ready)", ready);
    }
    tellShortage(shortage(ready), false);
}

ShortageReport PhotoSupply::shortage(std::size_t ready) const {
    ShortageReport report;
    report.library = setup_.library;
    report.folders = setup_.library ? setup_.roots : std::vector<std::string>{setup_.folder};
    report.ready = ready;
    report.unreadable = look_.unreadable;
    const auto L = static_cast<std::size_t>(std::max(setup_.batchSize, 0));
    // A library hears of its looks' ends; the program's folder asks the worker.
    const bool moreComing = setup_.library ? !looked_ || look_.partial || look_.moreToCome ||
                                                 (coalesce_ && coalesce_->isActive())
                                           : !settled() || bmpsWaiting_;
    if (setup_.library && looked_ && look_.rootsMissing)
        report.cause = PhotoShortage::FolderMissing;
    else if (ready >= L && L > 0)
        report.cause = PhotoShortage::None;
    else if (moreComing)
        report.cause = PhotoShortage::Preparing;
    else
        report.cause = shortageOf(ready, look_.pictures, look_.unreadable, setup_.batchSize);
    return report;
}

std::string PhotoSupply::shortageMessage(const ShortageReport& report) const {
    const std::string text = shortageText(report, setup_.batchSize, setup_.logPath);
    return report.library ? text : failedStartText(text);
}

void PhotoSupply::tellShortage(const ShortageReport& report, bool askedByUser) {
    if (report.cause == PhotoShortage::None) {
        toldCause_ = PhotoShortage::None;
        toldText_.clear();
        return;
    }
    // Imports under way are no cause to open a box unasked.
    if (report.cause == PhotoShortage::Preparing && !askedByUser)
        return;
    if (askedByUser ? messages::isNoticeOpen(toldText_) : report.cause == toldCause_)
        return;
    toldCause_ = report.cause;
    toldText_ = shortageMessage(report);
    messages::notify(toldText_);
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
    LibraryLook found = library->look([this] { return !cancel.load(); }, firstPictures, changed);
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
    bool changed = false;
    bool lookAgain = false;
    std::vector<std::string> made;
    std::vector<std::string> folders;
    LookReport report;
    std::vector<std::string> ready; // a library's photos ready, what the look found
    ImportPlan plan = look(folders, report, ready);
    // Photos the earlier way wrote beside the pictures go once seen; nothing else there is
    // touched.
    for (const std::string& leftover : plan.leftovers)
        changed |= platform::removeFile(pathOf(leftover));
    const std::string& cache = setup.target.cacheFolder;
    if (plan.folderRead && !cache.empty())
        changed |= dropCacheEntriesExcept(
                       cache, {plan.wantedEntries.begin(), plan.wantedEntries.end()}) > 0;
    std::vector<std::string>().swap(plan.wantedEntries); // a large library's are many
    // A library larger than the cache imports only what fits in one look; the next goes on
    // from there. Paths of pictures that cannot come in now would only take memory.
    const int64_t entryBytes = cacheEntryBytes(derivedFormOf(setup.target));
    const auto fits =
        static_cast<std::size_t>(setup.cacheLimitBytes / std::max<int64_t>(entryBytes, 1));
    const std::size_t mostImports = 2 * fits + 256;
    const bool cut = library && plan.toImport.size() > mostImports;
    if (cut) {
        plan.toImport.resize(mostImports);
        plan.toImport.shrink_to_fit();
    }
    lookAgain = !plan.settling.empty();
    for (const std::string& name : plan.blocked)
        noteFailure(name, {ImportJobResult::NameTaken, ImportStatus::Ok});
    for (const std::string& name : plan.notFiles)
        noteFailure(name, {ImportJobResult::Failed, ImportStatus::CannotOpen});

    // What is ready is shared before the imports and while they go on, so that a show need
    // not wait for all of them: at once when a batch is there, then now and then.
    auto lastShared = std::chrono::steady_clock::now();
    const auto share = [&](bool more) {
        LookReport now = report;
        for (const auto* list : {&ready, &made})
            for (const std::string& entry : *list)
                if (platform::fileExists(entry)) // room may have been made from it
                    now.readyPhotos.push_back(entry);
        now.unreadable = unreadableNow();
        now.moreToCome = more;
        lastShared = std::chrono::steady_clock::now();
        const std::lock_guard<std::mutex> guard(mutex);
        publish(std::move(now));
    };
    const std::size_t batch = static_cast<std::size_t>(std::max(setup.batchSize, 1));
    if (library && !plan.toImport.empty())
        share(true);
    bool batchShared = ready.size() >= batch;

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
        library && cacheHolds + static_cast<int64_t>(plan.toImport.size()) * entryBytes >
                       setup.cacheLimitBytes;
    bool allTried = true;
    for (const std::string& name : plan.toImport) {
        {
            std::unique_lock<std::mutex> guard(mutex);
            if (!mayImport(guard, outgrowsCache)) {
                // Picked up again where it stands once the show is over.
                lookAgain = true;
                allTried = false;
                break;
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
        if (!makeRoom(cacheHolds, entryBytes)) {
            allTried = false;
            break; // full of what is in use: the rest waits for room
        }
        const ImportJobOutcome outcome =
            setup.library
                ? importIntoFolder(platform::folderPart(path), platform::fileNamePart(path),
                                   setup.target, setup.limits, &cancel)
                : importIntoFolder(setup.folder, name, setup.target, setup.limits, &cancel);
        switch (outcome.result) {
        case ImportJobResult::Imported:
            failed.erase(name);
            made.push_back(cacheEntryPath(cache, path, *stamp, derivedFormOf(setup.target)));
            cacheHolds += entryBytes;
            changed = true;
            if (library)
                library->noteImported(path);
            if (library &&
                ((!batchShared && ready.size() + made.size() >= batch) ||
                 std::chrono::steady_clock::now() - lastShared > kShareEvery || showing())) {
                batchShared = true;
                share(true);
            }
            break;
        case ImportJobResult::Changing:
        case ImportJobResult::Cancelled:
            lookAgain = true;
            break;
        case ImportJobResult::Failed:
        case ImportJobResult::NameTaken:
            noteFailure(name, outcome);
            if (library)
                library->noteImported(path); // for good, until it changes
            break;
        }
    }
    // The folder watch reports new, removed and renamed files, not more bytes written into
    // one: a picture that failed while it was still being written is looked at again until
    // it has been left alone for a while.
    const int64_t now = nowNs();
    for (const auto& [name, stamp] : failed)
        lookAgain |= now - stamp.mtimeNs < kRecentFailureNs;
    // Pictures left out of a look cut short come in the next.
    lookAgain |= cut && allTried;
    if (library)
        library->keep();

    // A quick first look is followed at once by the whole search.
    const bool searchOn = report.partial;
    {
        std::unique_lock<std::mutex> guard(mutex);
        const bool more = lookAgain || scanRequested || searchOn;
        guard.unlock();
        share(more);
    }
#ifdef __GLIBC__
    // A look at a large library allocates and frees much: give it back to the system, so
    // that the program in the tray stays small.
    malloc_trim(0);
#endif
    lock.lock();
    if (searchOn && !stopping)
        scanRequested = true;
    // Under the lock: once stop() has set `stopping`, the supply may be gone.
    if (changed && !stopping)
        QMetaObject::invokeMethod(
            owner, [owner = owner, made = std::move(made)] { owner->noteImported(made); },
            Qt::QueuedConnection);
    if (!folders.empty() && !stopping)
        QMetaObject::invokeMethod(
            owner, [owner = owner, folders = std::move(folders)] { owner->watchFolders(folders); },
            Qt::QueuedConnection);
    if (lookAgain && !stopping) {
        // Files still being written are looked at again once they have had time to settle;
        // a pause keeps the request until the show is over.
        if (!paused)
            wake.wait_for(lock, std::chrono::nanoseconds(kSettleNs), [this] { return stopping; });
        scanRequested = true;
    }
}

bool beginShowSupply(CAllocTex& core, bool askedByUser) {
    if (!photoSupply)
        return true;
    switch (photoSupply->prepareShow(core)) {
    case ShowSupply::Ready:
        photoSupply->setPaused(true);
        return true;
    case ShowSupply::Waiting:
        if (askedByUser || photoSupply->isLibrary())
            photoSupply->tellShortage(photoSupply->shortage(core.catalogue.photoFiles.size()),
                                      askedByUser);
        return false;
    case ShowSupply::TooFew:
        break;
    }
    if (!photoSupply->firstTooFewReport())
        return false;
    settingsFile.writeString("ERRORMSG", "画像ファイルが足りない");
    messages::showMessage(
        photoSupply->shortageMessage(photoSupply->shortage(core.catalogue.photoFiles.size())));
    requestQuit();
    return false;
}

void endShowSupply() {
    if (photoSupply)
        photoSupply->setPaused(false);
}

namespace {

std::string privateCacheFolder() {
    std::string folder;
    std::string reason;
    const int fd = platform::openPrivateCacheFolder(folder, reason);
    if (fd < 0)
        return {};
    ::close(fd);
    return folder;
}

} // namespace

PhotoSupplySetup photoSupplySetup(const AppSettings& settings, const std::string& programFolder) {
    PhotoSupplySetup setup;
    setup.folder = settings.photoFolderPath;
    setup.library = settings.photoLibrary;
    const bool conversionFolder =
        !setup.library &&
        platform::sameFile(settings.photoFolderPath, platform::joinPath(programFolder, "bmp"));
    setup.target = {settings.BMPWIDTH, settings.BMPHEIGHT, settings.ANG == 1, conversionFolder,
                    derivedCacheFolder()};
    setup.convertBmps = conversionFolder && settings.ANGSW == 1;
    setup.logPath = platform::joinPath(programFolder, "import.log");
    setup.givenUpPath = givenUpListPath();
    setup.cacheLimitBytes = static_cast<int64_t>(settings.CACHEMB) << 20;
    setup.exclusions = exclusionPatterns(settings.EXCLUDE);
    setup.exclusionText = settings.EXCLUDE;
    setup.roots = settings.libraryRoots.empty() ? std::vector<std::string>{settings.photoFolderPath}
                                                : settings.libraryRoots;
    setup.indexFolder = privateCacheFolder();
    setup.batchSize = settings.L;
    return setup;
}
