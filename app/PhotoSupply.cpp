#include "app/PhotoSupply.h"
#include "app/PhotoSupplyWork.h"

#include "app/CAllocTex.h"
#include "photos/CatalogueRefresh.h"
#include "photos/DerivedCache.h"
#include "photos/ConvertNewPhotos.h"
#include "platform/CacheFolder.h"
#include "platform/Files.h"
#include "platform/MessageBox.h"

#include <QFileSystemWatcher>
#include <QtGlobal>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>

namespace {

// Folder events come in bursts (a copy of many files), so one look is taken after the
// burst.
constexpr int kCoalesceMs = 300;
// The most folder watches a library takes, well within the usual inotify limit (8192 per
// user on older systems). The other folders are looked at again before each show.
constexpr std::size_t kMostWatches = 2048;
// The longest time the program's end waits for a cancelled import.
constexpr std::chrono::milliseconds kStopWait{1000};

// A library's folders always include the photo folder itself.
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
    // A cancelled decode ends at its next step; a decode that cannot end that soon is left
    // behind.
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
        // A watch that cannot be added (the system's limit is reached, or the folder is
        // gone) affects only that folder: it is looked at again before each show.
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
        // Other sizes are imported and fitted to the texture, and the BMP is kept.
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
    // A photo that failed to load may be a damaged cache entry, and a look makes it again.
    if (core.catalogue.setAside.size() != setAsideSeen_) {
        setAsideSeen_ = core.catalogue.setAside.size();
        requestScan();
    }
    // When all of a library's folders are gone, its photos wait for the folders to come
    // back.
    const bool libraryGone = setup_.library && look_.rootsMissing && !libraryBack();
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
        // The batch just shown may now make room for the next pictures.
        const std::lock_guard<std::mutex> lock(work_->mutex);
        if (std::exchange(work_->roomWanted, false)) {
            work_->scanRequested = true;
            work_->lookDuringShow = true;
        }
    }
    // An import that waits for photos to be shown counts them again.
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
    // Photos shown before the window may have been dropped to make room. The window stays
    // at the photo it was at (the start of its batch), so that no photo is skipped.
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

bool PhotoSupply::libraryBack() {
    // A show may be requested just after the folders came back, before the worker has seen
    // them. Their photos are still in the cache, and the worker looks at once.
    const bool back =
        std::any_of(setup_.roots.begin(), setup_.roots.end(),
                    [](const std::string& root) { return platform::isDirectory(root); });
    if (back)
        requestScan();
    return back;
}

void PhotoSupply::noteLook(LookReport report) {
    // While a library's folders are gone, its photos stay in the cache, and they show again
    // as soon as the folders are back.
    if (setup_.library && report.rootsMissing)
        report.readyPhotos = std::move(look_.readyPhotos);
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
    report.folders = photoFolders();
    report.ready = ready;
    report.unreadable = look_.unreadable;
    const auto L = static_cast<std::size_t>(std::max(setup_.batchSize, 0));
    // A library is notified at the end of each look; for the program's own folder, ask the
    // worker.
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
    // Imports in progress are no reason to open a box the user did not ask for.
    if (report.cause == PhotoShortage::Preparing && !askedByUser)
        return;
    if (askedByUser ? messages::isNoticeOpen(toldText_) : report.cause == toldCause_)
        return;
    toldCause_ = report.cause;
    toldText_ = shortageMessage(report);
    messages::notify(toldText_);
}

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
    setup.indexFolder = platform::privateCacheFolder();
    setup.batchSize = settings.L;
    return setup;
}
