#include "app/PhotoSupply.h"

#include "app/Application.h"
#include "app/CAllocTex.h"
#include "photos/CatalogueRefresh.h"
#include "photos/ConvertNewPhotos.h"
#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "settings/CIniFile.h"

#include <QFileSystemWatcher>
#include <QTimer>

#include <chrono>
#include <ctime>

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

PhotoSupply::PhotoSupply(PhotoSupplySetup setup) : setup_(std::move(setup)), log_(setup_.logPath) {}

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
    worker_ = std::thread([this] { work(); });
}

void PhotoSupply::stop() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (worker_.joinable())
        worker_.join();
}

void PhotoSupply::setPaused(bool paused) {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        paused_ = paused;
    }
    wake_.notify_all();
}

bool PhotoSupply::settled() const {
    if (coalesce_ && coalesce_->isActive())
        return false;
    const std::lock_guard<std::mutex> lock(mutex_);
    return !busy_ && !scanRequested_;
}

void PhotoSupply::noteFolderChanged() {
    catalogueStale_ = true;
    bmpsWaiting_ = setup_.convertBmps;
    coalesce_->start();
}

void PhotoSupply::requestScan() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        scanRequested_ = true;
    }
    wake_.notify_all();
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

void PhotoSupply::noteFailure(const std::string& name, const ImportJobOutcome& outcome) {
    const std::string path = platform::joinPath(setup_.folder, name);
    const auto stamp = fileStamp(path);
    if (!stamp)
        return;
    const auto before = failed_.find(name);
    if (before != failed_.end() && before->second == *stamp)
        return; // said once for the file as it is
    failed_[name] = *stamp;
    log_.add(path, importFailureText(outcome));
}

void PhotoSupply::work() {
    yieldToOtherWork();
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        busy_ = scanRequested_ && !paused_;
        wake_.wait(lock, [this] { return stopping_ || (scanRequested_ && !paused_); });
        if (stopping_)
            return;
        scanRequested_ = false;
        busy_ = true;
        scanOnce(lock);
    }
}

void PhotoSupply::scanOnce(std::unique_lock<std::mutex>& lock) {
    lock.unlock();
    bool changed = false;
    bool lookAgain = false;
    std::vector<std::string> made;
    const ImportPlan plan = planImports(setup_.folder, setup_.target, nowNs(), kSettleNs);
    for (const std::string& orphan : plan.orphans)
        changed |= platform::removeFile(platform::joinPath(setup_.folder, orphan));
    lookAgain = !plan.settling.empty();
    for (const std::string& name : plan.blocked)
        noteFailure(name, {ImportJobResult::NameTaken, ImportStatus::Ok});

    for (const std::string& name : plan.toImport) {
        {
            const std::lock_guard<std::mutex> guard(mutex_);
            if (stopping_ || paused_) {
                // Picked up again where it stands once the show is over.
                lookAgain = true;
                break;
            }
        }
        const std::string path = platform::joinPath(setup_.folder, name);
        const auto stamp = fileStamp(path);
        const auto failedBefore = failed_.find(name);
        if (!stamp || (failedBefore != failed_.end() && failedBefore->second == *stamp))
            continue;
        const ImportJobOutcome outcome = importIntoFolder(setup_.folder, name, setup_.target);
        switch (outcome.result) {
        case ImportJobResult::Imported:
            failed_.erase(name);
            made.push_back(derivedNameFor(name));
            changed = true;
            break;
        case ImportJobResult::Changing:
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
    for (const auto& [name, stamp] : failed_)
        lookAgain |= now - stamp.mtimeNs < kRecentFailureNs;

    if (changed)
        QMetaObject::invokeMethod(
            this,
            [this, made = std::move(made)] {
                madeAgain_.insert(made.begin(), made.end());
                catalogueStale_ = true;
            },
            Qt::QueuedConnection);
    lock.lock();
    if (lookAgain && !stopping_) {
        // Files still being written are looked at again once they have had time to settle;
        // a pause keeps the request until the show is over.
        if (!paused_)
            wake_.wait_for(lock, std::chrono::nanoseconds(kSettleNs), [this] { return stopping_; });
        scanRequested_ = true;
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
    return setup;
}
