#include "app/PhotoSupply.h"

#include "app/Application.h"
#include "app/CAllocTex.h"
#include "app/GivenUpImports.h"
#include "photos/CatalogueRefresh.h"
#include "photos/ConvertNewPhotos.h"
#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "settings/CIniFile.h"

#include <QFileSystemWatcher>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <map>
#include <mutex>
#include <thread>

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
// The longest the end of the program waits for a cancelled import.
constexpr std::chrono::milliseconds kStopWait{1000};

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
          owner(ownerIn) {}

    void run();
    void scanOnce(std::unique_lock<std::mutex>& lock);
    // Logs a picture that cannot be imported, once for each state of the file.
    void noteFailure(const std::string& name, const ImportJobOutcome& outcome);
    bool triedBefore(const std::string& name, const FileStamp& stamp) const;

    const PhotoSupplySetup setup;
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
};

PhotoSupply::PhotoSupply(PhotoSupplySetup setup)
    : setup_(std::move(setup)), work_(std::make_shared<Work>(setup_, this)) {}

PhotoSupply::~PhotoSupply() {
    stop();
    if (photoSupply == this)
        photoSupply = nullptr;
}

void PhotoSupply::start() {
    watcher_ = new QFileSystemWatcher(this);
    watcher_->addPath(QString::fromStdString(setup_.folder));
    coalesce_ = new QTimer(this);
    coalesce_->setSingleShot(true);
    coalesce_->setInterval(kCoalesceMs);
    connect(watcher_, &QFileSystemWatcher::directoryChanged, this, [this] { noteFolderChanged(); });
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
    }
    work_->wake.notify_all();
}

bool PhotoSupply::settled() const {
    if (coalesce_ && coalesce_->isActive())
        return false;
    const std::lock_guard<std::mutex> lock(work_->mutex);
    return !work_->busy && !work_->scanRequested;
}

void PhotoSupply::noteFolderChanged() {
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
    if (bmpsWaiting_)
        convertNewBmps();
    if (catalogueStale_) {
        catalogueStale_ = false;
        for (const std::string& name : madeAgain_)
            core.catalogue.setAside.erase(name);
        madeAgain_.clear();
        refreshCatalogue(core.catalogue, core.settings, core.catalogue.setAside);
        core.pool.textureSlots.resize(static_cast<std::size_t>(core.settings.L));
    }
    if (core.catalogue.photoFiles.size() >= static_cast<std::size_t>(core.settings.L))
        return ShowSupply::Ready;
    return settled() && !bmpsWaiting_ ? ShowSupply::TooFew : ShowSupply::Waiting;
}

bool PhotoSupply::Work::triedBefore(const std::string& name, const FileStamp& stamp) const {
    const auto failedBefore = failed.find(name);
    return (failedBefore != failed.end() && failedBefore->second == stamp) ||
           givenUp.contains(platform::joinPath(setup.folder, name), stamp);
}

void PhotoSupply::Work::noteFailure(const std::string& name, const ImportJobOutcome& outcome) {
    const std::string path = platform::joinPath(setup.folder, name);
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
        busy = scanRequested && !paused;
        wake.wait(lock, [this] { return stopping || (scanRequested && !paused); });
        if (stopping)
            break;
        scanRequested = false;
        busy = true;
        scanOnce(lock);
    }
    finished = true;
    wake.notify_all();
}

void PhotoSupply::Work::scanOnce(std::unique_lock<std::mutex>& lock) {
    lock.unlock();
    bool changed = false;
    bool lookAgain = false;
    std::vector<std::string> made;
    const ImportPlan plan = planImports(setup.folder, setup.target, nowNs(), kSettleNs);
    for (const std::string& orphan : plan.orphans)
        changed |= platform::removeFile(platform::joinPath(setup.folder, orphan));
    lookAgain = !plan.settling.empty();
    for (const std::string& name : plan.blocked)
        noteFailure(name, {ImportJobResult::NameTaken, ImportStatus::Ok});
    for (const std::string& name : plan.notFiles)
        noteFailure(name, {ImportJobResult::Failed, ImportStatus::CannotOpen});

    for (const std::string& name : plan.toImport) {
        {
            const std::lock_guard<std::mutex> guard(mutex);
            if (stopping || paused) {
                // Picked up again where it stands once the show is over.
                lookAgain = true;
                break;
            }
        }
        const std::string path = platform::joinPath(setup.folder, name);
        const auto stamp = fileStamp(path);
        if (!stamp || triedBefore(name, *stamp))
            continue;
        const ImportJobOutcome outcome =
            importIntoFolder(setup.folder, name, setup.target, setup.limits, &cancel);
        switch (outcome.result) {
        case ImportJobResult::Imported:
            failed.erase(name);
            made.push_back(derivedNameFor(name));
            changed = true;
            break;
        case ImportJobResult::Changing:
        case ImportJobResult::Cancelled:
            lookAgain = true;
            break;
        case ImportJobResult::Failed:
        case ImportJobResult::NameTaken:
            noteFailure(name, outcome);
            break;
        }
    }
    // The folder watch reports new, removed and renamed files, not more bytes written into
    // one: a picture that failed while it was still being written is looked at again until
    // it has been left alone for a while.
    const int64_t now = nowNs();
    for (const auto& [name, stamp] : failed)
        lookAgain |= now - stamp.mtimeNs < kRecentFailureNs;

    lock.lock();
    // Under the lock: once stop() has set `stopping`, the supply may be gone.
    if (changed && !stopping)
        QMetaObject::invokeMethod(
            owner, [owner = owner, made = std::move(made)] { owner->noteImported(made); },
            Qt::QueuedConnection);
    if (lookAgain && !stopping) {
        // Files still being written are looked at again once they have had time to settle;
        // a pause keeps the request until the show is over.
        if (!paused)
            wake.wait_for(lock, std::chrono::nanoseconds(kSettleNs), [this] { return stopping; });
        scanRequested = true;
    }
}

bool beginShowSupply(CAllocTex& core) {
    if (!photoSupply)
        return true;
    switch (photoSupply->prepareShow(core)) {
    case ShowSupply::Ready:
        photoSupply->setPaused(true);
        return true;
    case ShowSupply::Waiting:
        return false;
    case ShowSupply::TooFew:
        break;
    }
    settingsFile.writeString("ERRORMSG", "画像ファイルが足りない");
    messages::showMessage("初期化を失敗しました。");
    requestQuit();
    return false;
}

void endShowSupply() {
    if (photoSupply)
        photoSupply->setPaused(false);
}

PhotoSupplySetup photoSupplySetup(const AppSettings& settings, const std::string& programFolder) {
    PhotoSupplySetup setup;
    setup.folder = settings.photoFolderPath;
    const bool conversionFolder =
        platform::sameFile(settings.photoFolderPath, platform::joinPath(programFolder, "bmp"));
    setup.target = {settings.BMPWIDTH, settings.BMPHEIGHT, settings.ANG == 1, conversionFolder};
    setup.convertBmps = conversionFolder && settings.ANGSW == 1;
    setup.logPath = platform::joinPath(programFolder, "import.log");
    setup.givenUpPath = givenUpListPath();
    return setup;
}
